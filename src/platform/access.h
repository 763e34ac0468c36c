// What the game offers players who cannot see the screen or who ask for less motion. The game
// says short sentences as things happen (a level starts, a row is cleared, the game is won or
// lost, a notice comes up); a front end that can reach a screen reader (the web page's live
// region) reads them from here, each reader at its own pace. The backend tells whether the
// system asks for reduced motion; the player's own setting, kept in the preferences, comes
// first.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace cw {

class Prefs;

class Access {
 public:
  // The preferences' key of the "Reduce motion" setting: 1 on, 0 off, absent: as the system.
  static constexpr const char* kReduceMotionKey = "reduceMotion";

  struct Said {
    uint64_t serial = 0;  // 1 for the first sentence of the run, then one more each
    std::string text;
  };

  // Says `text` (empty text says nothing). Only the latest kKept sentences are kept for
  // readers that fall behind.
  void Say(std::string text);
  // What was said after the sentence `serial` (0: everything kept), oldest first.
  std::vector<Said> SaidSince(uint64_t serial) const;
  uint64_t lastSerial() const { return serial_; }
  static constexpr size_t kKept = 64;

  // Under reduced motion a flash keeps this share of its brightness and does not grow.
  static constexpr float kReducedFlash = 0.35f;

  // Whether the system asks for reduced motion (`prefers-reduced-motion` on the web).
  bool systemReducedMotion = false;
  // The motion the player asked for: the setting, or the system's wish when there is none.
  bool ReducedMotion(const Prefs& prefs) const;
  // Sets the player's setting and saves the preferences; false when they could not be written.
  static bool SetReducedMotion(Prefs& prefs, bool on);

 private:
  std::deque<Said> said_;
  uint64_t serial_ = 0;
};

}  // namespace cw
