/*
 * Stays idle while the owner exists; after that it lowers the alpha by unscaled frame time,
 * stopping at zero, and destroys the object at its deadline.
 */
#include "core/clear_effect.h"

#include <algorithm>

namespace cw {

void ClearEffectGuard::Tick() {
  if (owner_) return;  // the owning piece's routines are in charge
  const Time& time = engine().time();
  if (fadeDuration_ > 0)
    if (auto* rend = gameObject().GetComponent<Renderer>(); rend && rend->material.color.a > 0)
      rend->material.color.a =
          std::max(0.0f, rend->material.color.a - time.unscaledDeltaTime() / fadeDuration_);
  if (time.realtimeAsDouble() >= deadline_) engine().Destroy(gameObject());
}

}  // namespace cw
