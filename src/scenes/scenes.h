// The game's scenes, registered with the engine by index: 0 the start scene, 1 the game scene.
#pragma once

#include "flow/scene_ids.h"

namespace cw {

class Engine;

// Registers every scene of the game with the engine and installs the save notice
// (scenes/notice.h). Call once per engine; app/game_host.h does, for every front end.
void RegisterScenes(Engine& engine);

}  // namespace cw
