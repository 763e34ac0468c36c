#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/start_scene.h"

namespace cw {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kStartScene, "Start", BuildStartScene);
  engine.RegisterScene(kGameScene, "Game", BuildGameScene);
}

}  // namespace cw
