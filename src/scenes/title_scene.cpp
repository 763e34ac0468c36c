/*
 * Builds the whole title screen into an engine: a camera, the objects that hold the game's state,
 * then a canvas with the logo and one button. The state objects come first because the GameManager
 * takes pointers to the save object and the button takes a Ref to the GameManager. Nothing runs
 * here beyond the wiring; a click later leads to GameManager::FirstStart.
 */
#include "scenes/title_scene.h"

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "fx/breathing_animation.h"
#include "platform/render.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"

namespace cw {

void BuildTitleScene(Engine& e) {
  GameObject& camObj = e.Create("Main Camera");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.backgroundBottom = theme::kBackgroundBottom;
  cam.backgroundTop = theme::kBackgroundTop;

  GameObject& levelObj = e.Create("Level");
  auto& level = levelObj.AddComponent<Level>();
  level.levelNum = 1;
  level.boomNum = 5;
  level.boom2Num = 3;
  level.volume = 1;
  GameObject& saveObj = e.Create("GameSaveManager");
  auto& save = saveObj.AddComponent<GameSaveManager>();
  // The Level is made before this component, which is given its address.
  save.level = &level;
  GameObject& soundObj = e.Create("SoundManager");
  soundObj.AddComponent<AudioSource>().loop = true;
  soundObj.AddComponent<SoundManager>();

  GameObject& gmObj = e.Create("GameManager");
  auto& gm = gmObj.AddComponent<GameManager>();
  gm.gameSaveManagerObj = &saveObj;
  gm.gameSaveManager = &save;
  gm.showCurve = AnimationCurve::FromEase(Ease::OutBack, 0, 1);
  gm.hideCurve = AnimationCurve::FromEase(Ease::InBack, 1, 0);
  gm.animationSpeed = 4;

  GameObject& canvas = ui::MakeCanvas(e, "TitleCanvas");
  Transform& root = canvas.transform();
  GameObject& logo = ui::MakeRect(e, "Logo", root, {0.5f, 0.5f}, {0, 360}, {1000, 400});
  ui::MakeText(e, "LogoShadow", logo.transform(), {0.5f, 0.5f}, {8, -10}, {1000, 200},
               ui::TextDef{.text = "Crosswell", .size = 150, .bold = true,
                           .color = Color{0, 0, 0, 0.45f}});
  ui::MakeText(e, "LogoText", logo.transform(), {0.5f, 0.5f}, {0, 0}, {1000, 200},
               ui::TextDef{.text = "Crosswell", .size = 150, .bold = true, .outline = 6});
  ui::MakeText(e, "Tagline", logo.transform(), {0.5f, 0.5f}, {0, -130}, {1000, 60},
               ui::TextDef{.text = "four wells, one falling piece", .size = 40,
                           .color = theme::kTextDim});
  // The click handler outlives this function, so it holds a Ref and asks for the manager on each
  // click; when the manager is gone, the click does nothing.
  Ref<GameManager> g = &gm;
  // The label is empty, so MakeButton creates no text of its own; the "Play" text added below
  // brings its own size and colour.
  Button& start = ui::MakeButton(e, "Start", root, {0, -260}, {620, 170}, "", theme::kAccent,
                                 [g] {
                                   if (GameManager* m = g.Get()) m->FirstStart();
                                 });
  start.gameObject().AddComponent<BreathingAnimation>().maxScaleIncrease = 0.06f;
  ui::MakeText(e, "Play", start.transform(), {0.5f, 0.5f}, {0, 0}, {620, 170},
               ui::TextDef{.text = "Play", .size = 64, .bold = true,
                           .color = theme::kBackgroundBottom});
}

}  // namespace cw
