#include "scenes/scene_base.h"

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "platform/render.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/theme.h"

namespace cw {

SceneBase BuildSceneBase(Engine& e) {
  GameObject& camObj = e.Create("Main Camera");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.backgroundBottom = theme::kBackgroundBottom;
  cam.backgroundTop = theme::kBackgroundTop;

  // Level 1, bombs 5 and 3, sound on: the progress before any save.
  GameObject& levelObj = e.Create("Level");
  auto& level = levelObj.AddComponent<Level>();
  level.levelNum = 1;
  level.boomNum = 5;
  level.boom2Num = 3;
  level.volume = 1;
  GameObject& saveObj = e.Create("GameSaveManager");
  auto& save = saveObj.AddComponent<GameSaveManager>();
  save.level = &level;

  GameObject& soundObj = e.Create("SoundManager");
  soundObj.AddComponent<AudioSource>().loop = true;  // the music loops
  soundObj.AddComponent<SoundManager>();

  GameObject& gmObj = e.Create("GameManager");
  auto& gm = gmObj.AddComponent<GameManager>();
  gm.gameSaveManagerObj = &saveObj;
  gm.gameSaveManager = &save;
  // Panels grow in with a slight overshoot and shrink out, a quarter second each.
  gm.showCurve = AnimationCurve::FromEase(Ease::OutBack, 0, 1);
  gm.hideCurve = AnimationCurve::FromEase(Ease::InBack, 1, 0);
  gm.animationSpeed = 4;
  return SceneBase{cam, level, save, gm};
}

}  // namespace cw
