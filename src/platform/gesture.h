// The touch gestures that the game's controls and the bot share: how far a swipe must go to
// count (a thirteenth of the screen for the falling piece, a twelfth for the hub), how short a
// tap is, and the end-of-touch test that tells a tap from the rest. It holds no state of its
// own: each control keeps its own start point, times and swipe flags.
#pragma once

#include "platform/input.h"
#include "platform/math.h"

namespace cw::gesture {

// A tap lasts less than this, in seconds of game time from touch begin to touch end.
inline constexpr float kLongestTap = 0.2f;

// Screen pixels a swipe must exceed to move the falling piece a column (width) or to switch it
// into drop mode (height): a thirteenth of the screen, as a whole-number division.
inline int PieceStep(int screenPixels) {
  return screenPixels / 13;
}
// Screen pixels beyond which a swipe counts for the hub: sideways it is no tap, downward it
// turns nothing. A twelfth of the screen, as a whole-number division.
inline int HubStep(int screenPixels) {
  return screenPixels / 12;
}

// Whether a touch that ends in `phase` counts as a tap: it ended (a touch the system took away,
// a notification shade or a call, never does), it lasted less than kLongestTap seconds, and its
// last measured movement `delta` (pixels, y up) went down by no more than `downLimit` pixels.
// Sideways movement is the caller's to judge: the hub refuses a tap with a sideways swipe on
// the way, the falling piece does not look.
inline bool EndsAsTap(TouchPhase phase, float seconds, Vec2 delta, int downLimit) {
  return phase == TouchPhase::Ended && seconds < kLongestTap &&
         !(delta.y < -static_cast<float>(downLimit));
}

}  // namespace cw::gesture
