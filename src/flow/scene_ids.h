// The numbers of the game's two scenes, as the game flow loads them: 0 the start scene (the
// store login), 1 the game scene. Scene content registers its builders under these numbers.
#pragma once

namespace cw {

inline constexpr int kStartScene = 0;
inline constexpr int kGameScene = 1;

}  // namespace cw
