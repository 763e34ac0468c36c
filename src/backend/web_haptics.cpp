/*
 * Asks once, at construction, whether the browser can vibrate, and forwards requests only then.
 */
#include "backend/web_haptics.h"

#include <algorithm>

#include "backend/web_glue.h"

namespace cw {

WebHaptics::WebHaptics() : available_(cw_haptics_available() != 0) {}

void WebHaptics::Vibrate(int milliseconds) {
  // Runs even without vibration, so the base class sees every request.
  Haptics::Vibrate(milliseconds);
  if (available_) cw_haptics_vibrate(std::clamp(milliseconds, 1, 1000));
}

}  // namespace cw
