// The phone's vibration in the browser: navigator.vibrate, where the browser offers it on a
// touch screen (Android's browsers; iOS Safari has none, and then nothing vibrates). The
// requests are counted as the default Haptics counts them.
#pragma once

#include "platform/haptics.h"

namespace cw {

class WebHaptics : public Haptics {
 public:
  WebHaptics();
  bool available() const override { return available_; }
  // Vibrates for `milliseconds` (clamped to 1 to 1000) once the player has touched the page
  // and while it is shown; browsers refuse it before the first touch.
  void Vibrate(int milliseconds) override;

 private:
  bool available_ = false;
};

}  // namespace cw
