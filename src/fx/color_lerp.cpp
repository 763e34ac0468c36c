/*
 * Blends the sprite's colour towards the current list colour and tracks progress in a counter
 * blended by the same factor.
 */
#include "fx/color_lerp.h"

#include <algorithm>

namespace cw {

void ColorLerp::Start() {
  centerRenderer = gameObject().GetComponent<SpriteRenderer>();
}

void ColorLerp::Tick() {
  SpriteRenderer* sprite = centerRenderer.Get();
  if (!sprite || myColors.empty()) return;
  float k = std::clamp(LerpTime * engine().time().deltaTime(), 0.0f, 1.0f);
  sprite->color = Lerp(sprite->color, myColors[static_cast<size_t>(colorIndex_)], k);
  // With k = 0.5, t_ goes 0.5, 0.75, 0.875, 0.9375: the fourth frame switches colour.
  t_ = t_ + (1 - t_) * k;
  if (t_ > 0.9f) {
    colorIndex_ = colorIndex_ + 1 == static_cast<int>(myColors.size()) ? 0 : colorIndex_ + 1;
    t_ = 0;
  }
}

}  // namespace cw
