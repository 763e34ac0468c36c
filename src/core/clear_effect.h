// A safety net on each instance of a clear effect. The routines of the piece that made the
// effect fade and remove it; should that piece be removed first (the first bomb), this takes
// over: it goes on fading the light at the same rate and removes the instance on time.
#pragma once

#include "platform/engine.h"
#include "platform/render.h"

namespace cw {

class ClearEffectGuard : public Component {
 public:
  // `owner` is the piece whose routines normally end the effect; `deadline` the real time at
  // which the instance goes; `fadeDuration` the seconds of a full fade (0: no fade).
  ClearEffectGuard(GameObject& owner, double deadline, float fadeDuration)
      : owner_(&owner), deadline_(deadline), fadeDuration_(fadeDuration) {}

  void Tick() override;

 private:
  Ref<GameObject> owner_;
  double deadline_;
  float fadeDuration_;
};

}  // namespace cw
