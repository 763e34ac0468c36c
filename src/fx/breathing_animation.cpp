#include "fx/breathing_animation.h"

namespace cw {

void BreathingAnimation::Start() {
  originalScale_ = transform().localScale;
  StartBreathing();
}

void BreathingAnimation::StartBreathing() {
  engine().tweens().Play(ScaleTween(
      transform(), originalScale_ * (1 + maxScaleIncrease),
      TweenDef{
          .duration = duration, .ease = Ease::InOutSine, .loops = -1, .loopType = LoopType::Yoyo}));
}

void BreathingAnimation::KillTweens() {
  engine().tweens().Kill(gameObject());
}

}  // namespace cw
