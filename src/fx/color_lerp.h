// The colour cycle: the sprite of its object approaches each colour of a list in turn by a
// fraction of the way each frame (LerpTime x frame time, on game time), and moves on to the
// next colour once 90 % of the way to the current one is covered. It never quite arrives.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class ColorLerp : public Component {
 public:
  ColorLerp(float lerpTime, std::vector<Color> colors)
      : LerpTime(lerpTime), myColors(std::move(colors)) {}

  void Start() override;
  void Tick() override;

  const std::vector<Color>& colors() const { return myColors; }
  int colorIndex() const { return colorIndex_; }
  float t() const { return t_; }

 private:
  Ref<SpriteRenderer> centerRenderer;
  float LerpTime;               // per second
  std::vector<Color> myColors;  // at least one
  int colorIndex_ = 0;
  float t_ = 0;
};

}  // namespace cw
