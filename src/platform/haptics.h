// Short vibrations of the device, the game's answer to a lock, a clear or a bomb on a phone.
// A backend whose device can vibrate (the browser on a phone) supplies its own Haptics; the
// default vibrates nothing and only counts what was asked, so headless runs can be checked.
#pragma once

namespace cw {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // Whether the device can vibrate at all (settings offer the switch only then).
  virtual bool available() const { return false; }
  // Asks for one vibration of `milliseconds`; the default only counts the request.
  virtual void Vibrate(int milliseconds) {
    ++requests_;
    lastMilliseconds_ = milliseconds;
  }
  int requests() const { return requests_; }
  int lastMilliseconds() const { return lastMilliseconds_; }

 private:
  int requests_ = 0;
  int lastMilliseconds_ = 0;
};

}  // namespace cw
