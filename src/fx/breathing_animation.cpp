#include "fx/breathing_animation.h"

namespace cw {

void BreathingAnimation::Start() {
  originalScale_ = transform().localScale;
  StartBreathing();
}

void BreathingAnimation::StartBreathing() {
  // Reduced motion keeps the object at its resting scale; the pulse runs on unseen, so that a
  // change of the setting picks it up at once.
  still_ = engine().reducedMotion();
  float growth = still_ ? 0.0f : maxScaleIncrease;
  engine().tweens().Play(ScaleTween(
      transform(), originalScale_ * (1 + growth),
      TweenDef{
          .duration = duration, .ease = Ease::InOutSine, .loops = -1, .loopType = LoopType::Yoyo}));
}

void BreathingAnimation::LateTick() {
  if (engine().reducedMotion() == still_ || !engine().tweens().IsTweening(gameObject())) return;
  KillTweens();
  transform().localScale = originalScale_;
  StartBreathing();
}

void BreathingAnimation::KillTweens() {
  engine().tweens().Kill(gameObject());
}

}  // namespace cw
