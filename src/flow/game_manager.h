// The game manager: the state of the level being played (level number, score and target,
// combo, the four well coefficients, the pause flag), win and loss, the HUD numbers, the
// time scale, the animated panels and texts, the menu operations and the scene changes.
// Each scene has its own; in the game scene it sits on "GameManager". Panels and texts
// animate on real time, so they play while the game time stands still.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/easing.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace cw {

class Level;
class GameSaveManager;

// The turn of a panel as it comes in, `t` from 0 to 1: from -10 degrees about the screen's axis
// to upright.
Quat PanelTurn(float t);

class GameManager : public Component {
 public:
  // ---- Fields, in their order (all set by the scene unless noted) -----------------------
  Ref<GameObject> backGroundObj;  // backdrop behind the game-over, win and pause panels
  Ref<GameObject> gameStartObj;   // not used by any operation
  Ref<GameObject> gameOverObj;
  Ref<GameObject> gamePauseObj;
  Ref<GameObject> gameWinObj;
  Ref<GameObject> gameSettingObj;
  Ref<GameObject> gameAboutObj;   // the version and the credits, opened from the settings
  Ref<GameObject> levelStartObj;  // level banner; its first two children carry text labels
  Ref<GameObject> getScore00;     // praise texts, each carrying a text label
  Ref<GameObject> getScore01;
  Ref<GameObject> gameSDKObj;       // found at start: "GameSDK"
  Ref<GameObject> portalObj;        // found at start: "Portal"
  Ref<GameObject> logOutObj;        // found at start: "Logout"
  Ref<GameObject> shuoMingShuObj;   // instruction panel shown at the start of level 1
  Ref<GameObject> shuoMingShuObj2;  // instruction panel opened on demand
  AnimationCurve showCurve;         // brings a panel or text in: animation time 0 to 1 -> scale
  AnimationCurve hideCurve;         // takes it out
  float animationSpeed = 0;         // animation-time units per second of real time
  Ref<GameObject> levelObj;         // "Level", with the progress record
  Ref<GameObject> gameSaveManagerObj;
  Ref<GameSaveManager> gameSaveManager;
  bool gamePause = false;  // true while the game flow holds the game still
  int32_t levelNum = 0;
  Ref<Level> level;
  Ref<Text> levelText;
  Ref<Text> levelNextText;
  int32_t score = 0;
  int32_t levelScore = 0;     // the target: levelNum x 50
  int32_t residualScore = 0;  // levelScore - score; below 0 once the target is passed (shown as 0)
  Ref<Text> residualScoreText;
  Ref<Image> ScoreLine;  // the score bar
  float scoreCoefficientE = 0, scoreCoefficientS = 0, scoreCoefficientW = 0, scoreCoefficientN = 0;
  float combo = 0;  // 1 to 5
  Ref<Text> comboText;
  Ref<Text> nxText;  // "2X" to "5X"
  Ref<TextMesh> scoreCoefficientEText, scoreCoefficientSText, scoreCoefficientWText,
      scoreCoefficientNText;
  Ref<GameObject> playIcon;  // found at start: "Play"
  Ref<GameObject> logoIcon;  // found at start: "Logo"

  void Setup() override;  // frame pacing; loads the progress record
  void Start() override;  // level state, HUD, banner, music, instruction pause
  void Tick() override;   // score bar, combo labels; pause on focus loss and Escape

  void UpdateScore();
  // Shows the points still needed on the HUD: the remainder, or 0 once the target is passed.
  void ShowResidualScore();
  void GameOver();
  void Win();
  void ReStart();

  // Menu operations, bound to buttons by the scene.
  void Pause();
  void Resume();
  void OpenGameSettingPanel();
  void CloseGameSettingPanel();
  void OpenAboutPanel();   // from the settings, which it replaces at once
  void CloseAboutPanel();  // back to the settings, which grow in again
  void Tutorial();
  void OnButtonRead();
  void OnButtonRead2();
  void Exit();
  void FirstStart();
  void Mute();
  void DeleteLevelFile();

  void ShowStartLevelText();
  void ShowGetScoreText();

  // Whether this game manager has won its level already (a level is won once).
  bool won() const { return won_; }
  // Whether a panel is shrinking out (its latest animation is a HidePanel still running).
  bool PanelLeaving(const GameObject* panel) const;
  // Whether a panel is growing in or shrinking away (its routine is running).
  bool panelsMoving() const { return *panelsMoving_ > 0; }

 private:
  // Who animates a panel: each ShowPanel, HidePanel and instant hide takes the panel over, and
  // a routine that has been taken over ends at once without touching the panel again, so an
  // older shrink never hides a panel shown again meanwhile.
  struct PanelOwner {
    uint64_t serial = 0;
    bool hiding = false;  // the owner is a HidePanel still running
  };
  uint64_t TakePanel(GameObject* panel, bool hiding);
  // The panel's guard of its buttons, made the first time it is needed.
  static UIGroup* PanelGroup(GameObject* panel);
  bool OwnsPanel(const GameObject* panel, uint64_t serial) const;
  // Deactivates a panel at once, ending whatever animated it.
  void HidePanelAtOnce(const Ref<GameObject>& panel);
  // Whether a panel that the backdrop stands behind is still shown.
  bool BackdropNeeded() const;
  void HandleEscapeAndFocus();
  Routine ShowPanel(Ref<GameObject> gameObject);
  Routine HidePanel(Ref<GameObject> gameObject);
  Routine ShowText(Ref<GameObject> gameObject, int speed);
  Routine HideText(Ref<GameObject> gameObject, int speed);
  Routine ShowAndHideLevelStartText(Ref<GameObject> textObject);
  Routine ShowAndHideGetScoreText(Ref<GameObject> textObject);
  void ButtonSound();
  float Volume() const;

  bool won_ = false;
  std::map<const GameObject*, PanelOwner> panelOwners_;
  uint64_t nextPanelSerial_ = 1;
  struct Moving;
  // Panel routines running; shared with them, since a routine may outlive its game manager.
  std::shared_ptr<int> panelsMoving_ = std::make_shared<int>(0);
};

}  // namespace cw
