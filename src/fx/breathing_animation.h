// The breathing pulse: the object swells to (1 + maxScaleIncrease) times its resting scale and
// back, for ever, with an in-out sine ease on game time; under reduced motion it keeps still.
#pragma once

#include "platform/engine.h"

namespace cw {

class BreathingAnimation : public Component {
 public:
  float duration = 1;             // seconds of one swell, and of one shrink
  float maxScaleIncrease = 0.2f;  // growth at the peak, as a fraction of the resting scale

  void Start() override;
  // Starts a pulse from the current scale (a second call adds a second tween on the scale).
  void StartBreathing();
  // Follows a change of the reduced-motion setting while it breathes.
  void LateTick() override;
  // Stops every tween of this object where it is, without completing it.
  void KillTweens();

  Vec3 originalScale() const { return originalScale_; }

 private:
  Vec3 originalScale_{1, 1, 1};
  bool still_ = false;
};

}  // namespace cw
