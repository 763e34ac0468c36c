// The game's scenes, registered with the engine by index: 0 the start scene, 1 the game scene.
#pragma once

namespace cw {

class Engine;

inline constexpr int kStartScene = 0;
inline constexpr int kGameScene = 1;

// Registers every scene of the game with the engine.
void RegisterScenes(Engine& engine);

}  // namespace cw
