#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/notice.h"
#include "scenes/start_scene.h"

namespace cw {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kStartScene, "Start", BuildStartScene);
  engine.RegisterScene(kGameScene, "Game", BuildGameScene);
  // A failed save is told on screen.
  InstallSaveNotice(engine);
}

}  // namespace cw
