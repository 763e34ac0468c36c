#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/title_scene.h"

namespace cw {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kStartScene, "Title", BuildTitleScene);
  engine.RegisterScene(kGameScene, "Game", BuildGameScene);
}

}  // namespace cw
