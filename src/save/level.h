// The progress record: the level to play, the bombs left and the sound setting. It lives on
// the scene object "Level" and sets no values of its own: until a save file is read, the
// scene's values stand. Every change is saved at once by whoever made it.
#pragma once

#include <cstdint>

#include "platform/object.h"

namespace cw {

// The levels that can be played. The level's target (levelNum x 50, plus the points of the
// rows of one lock), the next level's label (levelNum + 1) and a won level's increment stay far
// inside 32 bits for every level in this range; a stored level outside it is not used, and a
// won last level is played again rather than advanced past it.
inline constexpr int32_t kFirstLevelNum = 1;
inline constexpr int32_t kLastLevelNum = 1'000'000;

class Level : public Component {
 public:
  int32_t levelNum = 0;  // number of the level to play, 1 for the first
  int32_t boomNum = 0;   // bombs of the first kind left
  int32_t boom2Num = 0;  // bombs of the second kind left
  float volume = 0;      // passed with every sound request: 1 sound on, 0 muted
};

}  // namespace cw
