/*
 * Drives a sprite's growth and fade from one eased value, relative to its look at start.
 */
#include "fx/explosion_flash.h"

namespace cw {

void ExplosionFlash::Start() {
  startScale_ = transform().localScale;
  if (auto* s = gameObject().GetComponent<SpriteRenderer>()) startAlpha_ = s->color.a;
  if (engine().reducedMotion()) {
    growth = 1;
    startAlpha_ *= Access::kReducedFlash;
  }
}

void ExplosionFlash::Tick() {
  age_ += realTime ? engine().time().unscaledDeltaTime() : engine().time().deltaTime();
  float t = seconds > 0 ? Clamp01(age_ / seconds) : 1;
  // At t = 0.5, e is 0.875: growth 1.8 gives scale 1.7, and an eighth of the alpha remains.
  float e = Evaluate(Ease::OutCubic, t);
  transform().localScale = startScale_ * (1 + (growth - 1) * e);
  if (auto* s = gameObject().GetComponent<SpriteRenderer>()) s->color.a = startAlpha_ * (1 - e);
}

}  // namespace cw
