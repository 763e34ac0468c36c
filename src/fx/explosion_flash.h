// The flash of a bomb's explosion: its sprite grows and fades out over a fixed span of game
// time, so it stands still while the game is paused, as the first bomb's explosion does; or of
// real time, like the clear effects that the second bomb leaves.
#pragma once

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class ExplosionFlash : public Component {
 public:
  float seconds = 0.45f;  // game seconds to fade out
  float growth = 1.8f;    // scale reached at the end
  bool realTime = false;  // counts real seconds instead, also while the game is paused

  void Start() override;
  void Tick() override;

 private:
  float age_ = 0;
  float startAlpha_ = 1;
  Vec3 startScale_{1, 1, 1};
};

}  // namespace cw
