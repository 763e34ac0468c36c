#include "flow/game_manager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "audio/sound_global.h"
#include "audio/sound_manager.h"
#include "flow/scene_ids.h"
#include "save/game_save_manager.h"
#include "save/level.h"

namespace cw {

namespace {

void SetActive(const Ref<GameObject>& o, bool active) {
  if (GameObject* g = o.Get()) g->SetActive(active);
}

void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.Get()) t->text = text;
}

void SetScale(GameObject& o, float s) {
  o.transform().localScale = {s, s, s};
}

// The level that a win leads to: the next one, or the last one again, since a win there
// replays it.
int NextLevelNum(int levelNum) {
  return levelNum < kLastLevelNum ? levelNum + 1 : kLastLevelNum;
}

}  // namespace

Quat PanelTurn(float t) {
  return Lerp(Quat::Euler(0, 0, -10), Quat::Identity(), Clamp01(t));
}

uint64_t GameManager::TakePanel(GameObject* panel, bool hiding) {
  PanelOwner& owner = panelOwners_[panel];
  owner.serial = nextPanelSerial_++;
  owner.hiding = hiding;
  // One guard for every button of a panel on its way out: none of them takes input; and none
  // takes a key until the panel has grown in (ShowPanel lets them at its end).
  if (UIGroup* group = PanelGroup(panel)) {
    group->interactable = !hiding;
    group->takesKeys = false;
  }
  return owner.serial;
}

UIGroup* GameManager::PanelGroup(GameObject* panel) {
  if (!panel) return nullptr;
  if (auto* group = panel->GetComponent<UIGroup>()) return group;
  return &panel->AddComponent<UIGroup>();
}

bool GameManager::OwnsPanel(const GameObject* panel, uint64_t serial) const {
  auto it = panelOwners_.find(panel);
  return it != panelOwners_.end() && it->second.serial == serial;
}

bool GameManager::PanelLeaving(const GameObject* panel) const {
  auto it = panelOwners_.find(panel);
  return it != panelOwners_.end() && it->second.hiding;
}

void GameManager::HidePanelAtOnce(const Ref<GameObject>& panel) {
  if (GameObject* o = panel.Get()) {
    TakePanel(o, false);
    o->SetActive(false);
  }
}

bool GameManager::BackdropNeeded() const {
  for (const Ref<GameObject>* panel :
       {&gameOverObj, &gameWinObj, &gamePauseObj, &gameSettingObj, &gameAboutObj})
    if (const GameObject* o = panel->Get(); o && o->activeSelf() && !PanelLeaving(o)) return true;
  return false;
}

float GameManager::Volume() const {
  return level ? level->volume : 1.0f;
}

void GameManager::ButtonSound() {
  PlaySound(SoundGlobal::AnNiu, Volume(), 1);
}

void GameManager::Setup() {
  engine().time().vSyncCount = 0;
  engine().time().targetFrameRate = 240;
  if (gameSaveManager.WasSet()) {
    gameSaveManager =
        gameSaveManagerObj ? gameSaveManagerObj->GetComponent<GameSaveManager>() : nullptr;
    if (GameSaveManager* sm = gameSaveManager.Get()) sm->LoadGame();
  }
}

void GameManager::Start() {
  levelObj = engine().Find("Level");
  if (levelObj) level = levelObj->GetComponent<Level>();
  scoreCoefficientE = scoreCoefficientS = scoreCoefficientW = scoreCoefficientN = 1;
  combo = 1;
  UpdateScore();
  playIcon = engine().Find("Play");
  logoIcon = engine().Find("Logo");
  gameSDKObj = engine().Find("GameSDK");
  portalObj = engine().Find("Portal");
  logOutObj = engine().Find("Logout");
  ShowStartLevelText();
  engine().access().Say("Level " + std::to_string(levelNum) + ". " +
                        std::to_string(std::max(0, residualScore)) + " points to go.");
  if (level)
    if (SoundManager* sm = SoundManager::instance.Get())
      sm->PlayBGM(SoundGlobal::BGM, level->volume);
  if (levelNum == 1) {
    SetActive(shuoMingShuObj, true);
    engine().time().SetTimeScale(0);
    gamePause = true;
  } else {
    engine().time().SetTimeScale(1);
    gamePause = false;
  }
}

void GameManager::Tick() {
  // The share of the target, full once it is passed: the bar holds what it shows.
  if (Image* bar = ScoreLine.Get())
    bar->fillAmount = levelScore != 0
                          ? Clamp01(static_cast<float>(score) / static_cast<float>(levelScore))
                          : 0.0f;
  if (comboText && nxText) {
    static const char* const kLabels[] = {"2X", "3X", "4X", "5X"};
    if (combo == 1) {
      comboText->enabled = false;
      nxText->enabled = false;
    } else if (combo == 2 || combo == 3 || combo == 4 || combo == 5) {
      comboText->enabled = true;
      nxText->enabled = true;
      nxText->text = kLabels[static_cast<int>(combo) - 2];
    }
  }

  HandleEscapeAndFocus();
}

// Where the game is played: leaving the app pauses it; Escape pauses, closes the tutorial,
// leaves the settings and resumes, each only in the state whose panel offers that button.
void GameManager::HandleEscapeAndFocus() {
  GameObject* pausePanel = gamePauseObj.Get();
  if (!pausePanel) return;
  const Input& in = engine().input();
  if (in.focusChange() == false) {
    if (!gamePause) Pause();
    return;  // the same frame's Escape would resume at once
  }
  if (!in.GetKeyDown(Key::Escape)) return;
  bool ended =
      (gameOverObj && gameOverObj->activeSelf()) || (gameWinObj && gameWinObj->activeSelf());
  if (!gamePause) {
    Pause();
  } else if (shuoMingShuObj2 && shuoMingShuObj2->activeSelf()) {
    OnButtonRead2();  // back from the tutorial to the panel under it
  } else if (gameAboutObj && gameAboutObj->activeSelf()) {
    CloseAboutPanel();  // back from the About panel to the settings
  } else if (gameSettingObj && gameSettingObj->activeSelf()) {
    CloseGameSettingPanel();
  } else if (pausePanel->activeSelf() && !PanelLeaving(pausePanel) && !ended) {
    Resume();
  }
}

void GameManager::UpdateScore() {
  levelObj = engine().Find("Level");
  if (!levelObj) return;
  level = levelObj->GetComponent<Level>();
  if (!level) return;
  levelNum = level->levelNum;
  if (levelText) {
    SetText(levelText, std::to_string(levelNum));
    SetText(levelNextText, std::to_string(NextLevelNum(levelNum)));
  }
  levelScore = levelNum * 50;
  residualScore = levelNum * 50;
  ShowResidualScore();
}

void GameManager::ShowResidualScore() {
  SetText(residualScoreText, std::to_string(std::max(0, residualScore)));
}

void GameManager::GameOver() {
  SetActive(backGroundObj, true);
  engine().time().SetTimeScale(0);
  SetActive(gameOverObj, true);
  StartRoutine(ShowPanel(gameOverObj));
  gamePause = true;
  PlaySound(SoundGlobal::ShiBai, Volume(), 2);
}

void GameManager::Win() {
  if (residualScore > 0) return;
  // One lock may score further rows after the one that reached the target; the level is
  // won, advanced and saved once all the same.
  if (won_) return;
  won_ = true;
  SetActive(backGroundObj, true);
  engine().time().SetTimeScale(0);
  SetActive(gameWinObj, true);
  StartRoutine(ShowPanel(gameWinObj));
  gamePause = true;
  if (Level* l = level.Get()) {
    // The last level is played again: no level, target or label goes past it.
    if (l->levelNum < kLastLevelNum) l->levelNum += 1;
    levelNum = l->levelNum;
  }
  SetText(levelText, std::to_string(levelNum));
  SetText(levelNextText, std::to_string(NextLevelNum(levelNum)));
  if (GameSaveManager* sm = gameSaveManager.Get()) sm->SaveGame();
  PlaySound(SoundGlobal::Win, Volume(), 1.5f);
}

void GameManager::ReStart() {
  ButtonSound();
  engine().time().SetTimeScale(1);
  StartRoutine(HidePanel(gameOverObj));
  gamePause = false;
  engine().LoadScene(kGameScene);
  UpdateScore();
}

void GameManager::Pause() {
  ButtonSound();
  SetActive(backGroundObj, true);
  engine().time().SetTimeScale(0);
  SetActive(gamePauseObj, true);
  StartRoutine(ShowPanel(gamePauseObj));
  gamePause = true;
}

void GameManager::Resume() {
  ButtonSound();
  engine().time().SetTimeScale(1);
  StartRoutine(HidePanel(gamePauseObj));
  gamePause = false;
}

void GameManager::OpenGameSettingPanel() {
  ButtonSound();
  HidePanelAtOnce(gamePauseObj);
  SetActive(gameSettingObj, true);
  StartRoutine(ShowPanel(gameSettingObj));
}

void GameManager::CloseGameSettingPanel() {
  ButtonSound();
  SetActive(gamePauseObj, true);
  HidePanelAtOnce(gameSettingObj);
  StartRoutine(ShowPanel(gamePauseObj));
}

// The About panel stands in for the settings as they stand in for the pause panel: the one
// vanishes at once and the other grows in.
void GameManager::OpenAboutPanel() {
  if (!gameAboutObj) return;
  ButtonSound();
  HidePanelAtOnce(gameSettingObj);
  SetActive(gameAboutObj, true);
  StartRoutine(ShowPanel(gameAboutObj));
}

void GameManager::CloseAboutPanel() {
  ButtonSound();
  SetActive(gameSettingObj, true);
  HidePanelAtOnce(gameAboutObj);
  StartRoutine(ShowPanel(gameSettingObj));
}

void GameManager::Tutorial() {
  ButtonSound();
  SetActive(shuoMingShuObj2, true);
}

void GameManager::OnButtonRead2() {
  SetActive(shuoMingShuObj2, false);
  ButtonSound();
}

void GameManager::OnButtonRead() {
  SetActive(shuoMingShuObj, false);
  engine().time().SetTimeScale(1);
  gamePause = false;
  ButtonSound();
}

void GameManager::FirstStart() {
  engine().LoadScene(kGameScene);
  UpdateScore();
}

void GameManager::Exit() {
  ButtonSound();
  engine().LoadScene(kStartScene);
  engine().time().SetTimeScale(1);
}

void GameManager::Mute() {
  Level* l = level.Get();
  if (!l) return;
  SoundManager* sm = SoundManager::instance.Get();
  if (l->volume == 1) {
    if (sm) sm->Mute();
    l->volume = 0;
  } else {
    if (sm) sm->NoMute();
    l->volume = 1;
  }
  if (GameSaveManager* save = gameSaveManager.Get()) save->SaveGame();
}

void GameManager::DeleteLevelFile() {
  if (Level* l = level.Get()) {
    l->levelNum = 1;
    l->boomNum = 5;
    l->boom2Num = 3;
  }
  if (GameSaveManager* save = gameSaveManager.Get()) save->SaveGame();
  ReStart();
}

void GameManager::ShowStartLevelText() {
  GameObject* banner = levelStartObj.Get();
  if (!banner) return;
  std::string text = "Level " + std::to_string(levelNum);
  for (int i = 0; i < 2 && i < banner->transform().ChildCount(); ++i)
    if (Text* t = banner->transform().GetChild(i).gameObject().GetComponent<Text>()) t->text = text;
  StartRoutine(ShowAndHideLevelStartText(levelStartObj));
}

void GameManager::ShowGetScoreText() {
  StartRoutine(ShowAndHideGetScoreText(getScore00));
  StartRoutine(ShowAndHideGetScoreText(getScore01));
}

// The panel routines end with the last values of their curves applied, however long the last
// frame was: a frame that jumps past the end must not leave a panel half grown and turned.
// Counts a panel routine as running for as long as it lives, however it ends.
struct GameManager::Moving {
  std::shared_ptr<int> count;
  explicit Moving(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
  ~Moving() { --*count; }
  Moving(const Moving&) = delete;
  Moving& operator=(const Moving&) = delete;
};

Routine GameManager::ShowPanel(Ref<GameObject> panel) {
  Moving moving(panelsMoving_);
  const uint64_t mine = TakePanel(panel.Get(), false);
  float t = 0;
  while (GameObject* o = panel.Get()) {
    if (!OwnsPanel(o, mine)) co_return;  // taken over by a later animation
    float s = showCurve.Evaluate(std::min(t, 1.0f));
    SetScale(*o, s);
    o->transform().localRotation = PanelTurn(s);
    if (t > 1) {
      if (UIGroup* group = PanelGroup(o)) group->takesKeys = true;
      break;
    }
    t += engine().time().unscaledDeltaTime() * animationSpeed;
    co_await NextFrame();
  }
}

Routine GameManager::HidePanel(Ref<GameObject> panel) {
  Moving moving(panelsMoving_);
  const uint64_t mine = TakePanel(panel.Get(), true);
  float t = 0;
  while (GameObject* o = panel.Get()) {
    if (!OwnsPanel(o, mine)) co_return;  // shown again meanwhile: it stays
    float u = std::min(t, 1.0f);
    SetScale(*o, hideCurve.Evaluate(u));
    // The turn follows the show curve here as well, backwards.
    o->transform().localRotation = PanelTurn(1 - Clamp01(showCurve.Evaluate(u)));
    if (t > 1) {
      o->SetActive(false);
      TakePanel(o, false);
      if (!BackdropNeeded()) SetActive(backGroundObj, false);
      break;
    }
    t += engine().time().unscaledDeltaTime() * animationSpeed;
    co_await NextFrame();
  }
}

Routine GameManager::ShowText(Ref<GameObject> text, int speed) {
  float t = 0;
  while (GameObject* o = text.Get()) {
    SetScale(*o, showCurve.Evaluate(std::min(t, 1.0f)));
    if (t > 1) break;
    t += engine().time().unscaledDeltaTime() * animationSpeed * static_cast<float>(speed);
    co_await NextFrame();
  }
}

Routine GameManager::HideText(Ref<GameObject> text, int speed) {
  float t = 0;
  while (GameObject* o = text.Get()) {
    SetScale(*o, hideCurve.Evaluate(std::min(t, 1.0f)));
    if (t > 1) break;
    t += engine().time().unscaledDeltaTime() * animationSpeed * static_cast<float>(speed);
    co_await NextFrame();
  }
}

Routine GameManager::ShowAndHideLevelStartText(Ref<GameObject> textObject) {
  SetActive(textObject, true);
  co_await ShowText(textObject, 1);
  co_await WaitForSeconds(1);
  co_await HideText(textObject, 2);
  SetActive(textObject, false);
}

Routine GameManager::ShowAndHideGetScoreText(Ref<GameObject> textObject) {
  SetActive(textObject, true);
  co_await ShowText(textObject, 2);
  co_await WaitForSeconds(0.5f);
  co_await HideText(textObject, 3);
  SetActive(textObject, false);
}

}  // namespace cw
