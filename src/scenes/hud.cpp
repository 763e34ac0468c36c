// The HUD of the game scene (top band, praise, banner, bottom band) and its panels, laid out on
// the 1080 x 1920 reference screen and wired to the game manager's operations.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "fx/breathing_animation.h"
#include "rules/button_boom.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/game_scene.h"
#include "scenes/layout.h"
#include "scenes/pieces.h"
#include "scenes/summary.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"
#include "spawn/spawn_tetromino.h"

namespace cw {

namespace {

using ui::MakeButton;
using ui::MakeRect;
using ui::MakeText;
using ui::TextDef;

const Color kPrimary = theme::kAccent;
const Color kSecondary = Color{1, 1, 1, 0.14f};

// Body lines of a card, from `top` (canvas units below the card's top) downwards.
void AddLines(Engine& e, Transform& card, float width, float top,
              const std::vector<std::string>& lines) {
  float y = -top;
  for (const std::string& line : lines) {
    if (!line.empty())
      MakeText(e, "Line", card, {0.5f, 1}, {0, y}, {width, 56},
               TextDef{.text = line, .size = 38, .color = theme::kTextDim});
    y -= 58;
  }
}

// A panel root that fills the screen, with a backdrop of its own and a card in the middle.
GameObject& MakeModal(Engine& e, const std::string& name, Transform& canvas, Vec2 size,
                      const std::string& title, GameObject** cardOut) {
  GameObject& root = e.Create(name, &canvas);
  ui::AddFill(root);
  ui::MakeBackdrop(e, name + "Backdrop", root.transform());
  *cardOut = &ui::MakeCard(e, name + "Card", root.transform(), size, title);
  return root;
}

}  // namespace

// A round bomb button with a count badge; `icon` draws the picture inside it.
Text& MakeBombButton(Engine& e, const std::string& name, Transform& root, float x,
                     const std::function<void(Transform&)>& icon) {
  Button& b = MakeButton(e, name, root, {0, 0}, {150, 150}, "", kSecondary, [] {});
  GameObject& o = b.gameObject();
  o.GetComponent<UIRect>()->anchor = {0, 0};
  o.transform().localPosition = {x, 60 + 75, 0};
  icon(o.transform());
  GameObject& badge = MakeRect(e, name + "Badge", o.transform(), {0.5f, 0.5f}, {52, 52}, {62, 62});
  auto& bi = badge.AddComponent<Image>();
  bi.sprite = Sprite::Circle;
  bi.color = theme::kPieceO;
  bi.raycastTarget = false;
  Text& count =
      MakeText(e, name + "Count", badge.transform(), {0.5f, 0.5f}, {0, 1}, {62, 62},
               TextDef{.text = "0", .size = 34, .bold = true, .color = theme::kBackgroundBottom});
  o.AddComponent<BreathingAnimation>().maxScaleIncrease = 0.06f;
  return count;
}

Image& AddIconPart(Engine& e, Transform& parent, Sprite sprite, Vec2 at, Vec2 size, Color color,
                   float degrees = 0) {
  GameObject& p = MakeRect(e, "Icon", parent, {0.5f, 0.5f}, at, size);
  p.transform().localRotation = Quat::AngleAxis(degrees, {0, 0, 1});
  auto& img = p.AddComponent<Image>();
  img.sprite = sprite;
  img.color = color;
  img.raycastTarget = false;
  if (sprite == Sprite::RoundRect) img.cornerRadius = std::min(size.x, size.y) / 2;
  return img;
}

void BuildBombs(Engine& e, Transform& root, Level& level, SpawnTetromino& spawner,
                GameSaveManager& save) {
  // The first bomb: a round bomb with a lit fuse. It removes the falling piece.
  Text& boomCount = MakeBombButton(e, "Boom", root, 60 + 75, [&](Transform& t) {
    AddIconPart(e, t, Sprite::RoundRect, {16, 24}, {12, 34}, theme::Hex(0xC9B27C), -35);
    AddIconPart(e, t, Sprite::SoftCircle, {28, 42}, {44, 44}, theme::kPieceL);
    AddIconPart(e, t, Sprite::Circle, {-4, -8}, {80, 80}, theme::Hex(0x0B1020));
    AddIconPart(e, t, Sprite::Circle, {-22, 10}, {20, 20}, Color{1, 1, 1, 0.35f});
  });
  // The second bomb: a blast wave. It empties the active well.
  Text& boom2Count = MakeBombButton(e, "Boom2", root, 60 + 75 + 190, [&](Transform& t) {
    AddIconPart(e, t, Sprite::Ring, {0, 0}, {104, 104}, Color{1, 1, 1, 0.55f});
    AddIconPart(e, t, Sprite::Ring, {0, 0}, {74, 74}, theme::kPieceL);
    AddIconPart(e, t, Sprite::Circle, {0, 0}, {44, 44}, theme::kPieceZ);
    AddIconPart(e, t, Sprite::SoftCircle, {0, 0}, {60, 60}, theme::Hex(0xFFD27A, 0.9f));
  });
  GameObject& holder = e.Create("Bombs");
  auto& bombs = holder.AddComponent<ButtonBoom>();
  bombs.spawnTetromino = &spawner;
  bombs.boomBtn = e.FindIncludingInactive("Boom")->GetComponent<Button>();
  bombs.boomBtn2 = e.FindIncludingInactive("Boom2")->GetComponent<Button>();
  bombs.level = &level;
  bombs.boomText = &boomCount;
  bombs.boom2Text = &boom2Count;
  bombs.gameSaveManager = &save;
  bombs.boomEffectPrefab = ExplosionTemplate();
}

void BuildHud(Engine& e, GameManager& gm, Level& level, SpawnTetromino& spawner,
              GameSaveManager& save) {
  Ref<GameManager> g = &gm;
  auto call = [g](void (GameManager::*op)()) {
    return [g, op] {
      if (GameManager* m = g.Get()) (m->*op)();
    };
  };

  GameObject& canvas = ui::MakeCanvas(e, "HUD");
  Transform& screen = canvas.transform();
  // The bands keep the reference width, centred, however wide the screen; panels and the
  // backdrop still cover the whole screen.
  GameObject& column = e.Create("HudColumn", &screen);
  auto& cr = column.AddComponent<UIRect>();
  cr.stretch = true;
  cr.size = {0, 0};
  cr.maxSize = {1080, 0};
  Transform& root = column.transform();

  // ---- Top band: level, points to go, combo, score bar ----------------------------------
  MakeText(e, "LevelCaption", root, {0, 1}, {60 + 130, -96}, {260, 90},
           TextDef{.text = "Level", .size = 64, .bold = true, .align = TextAlign::Left});
  gm.levelText =
      &MakeText(e, "LevelNumber", root, {0, 1}, {272 + 90, -96}, {180, 90},
                TextDef{.text = "1", .size = 72, .bold = true, .align = TextAlign::Left});
  MakeText(
      e, "NextCaption", root, {0, 1}, {60 + 130, -156}, {260, 40},
      TextDef{
          .text = "next level", .size = 28, .color = theme::kTextDim, .align = TextAlign::Left});
  gm.levelNextText = &MakeText(e, "NextLevel", root, {0, 1}, {222 + 60, -156}, {120, 40},
                               TextDef{.text = "2",
                                       .size = 32,
                                       .bold = true,
                                       .color = theme::kTextDim,
                                       .align = TextAlign::Left});
  gm.residualScoreText =
      &MakeText(e, "PointsToGo", root, {1, 1}, {-60 - 150, -96}, {300, 90},
                TextDef{.text = "50", .size = 72, .bold = true, .align = TextAlign::Right});
  MakeText(
      e, "PointsCaption", root, {1, 1}, {-60 - 150, -156}, {300, 40},
      TextDef{
          .text = "points to go", .size = 28, .color = theme::kTextDim, .align = TextAlign::Right});
  gm.comboText = &MakeText(
      e, "ComboCaption", root, {0.5f, 1}, {0, -62}, {240, 40},
      TextDef{.text = "COMBO", .size = 28, .bold = true, .color = theme::Hex(0xF0E442, 0.8f)});
  gm.nxText = &MakeText(
      e, "Combo", root, {0.5f, 1}, {0, -122}, {240, 80},
      TextDef{.text = "2X", .size = 64, .bold = true, .color = theme::Hex(0xF0E442), .outline = 3});
  GameObject& track = MakeRect(e, "ScoreTrack", root, {0.5f, 1}, {0, -210}, {960, 24});
  auto& ti = track.AddComponent<Image>();
  ti.sprite = Sprite::RoundRect;
  ti.cornerRadius = 12;
  ti.color = Color{1, 1, 1, 0.1f};
  GameObject& fill = e.Create("ScoreFill", &track.transform());
  ui::AddFill(fill);
  auto& fi = fill.AddComponent<Image>();
  fi.sprite = Sprite::RoundRect;
  fi.cornerRadius = 12;
  fi.color = kPrimary;
  fi.filled = true;
  fi.fillAmount = 0;
  gm.ScoreLine = &fi;

  // ---- Praise over the active well, and the level banner --------------------------------
  const Vec3 praiseAt{2, 12.5f, 0};
  for (int i = 0; i < 2; ++i) {
    // The second praise text is the first one's shadow.
    GameObject& p =
        MakeRect(e, i == 0 ? "PraiseShadow" : "Praise", root, {0.5f, 0.5f}, {0, 0}, {900, 150});
    auto& t = p.AddComponent<Text>();
    t.text = "Good!";
    t.fontSize = 104;
    t.bold = true;
    t.color = i == 0 ? Color{0, 0, 0, 0.45f} : theme::kText;
    if (i == 1) {
      t.outline = theme::kOutline;
      t.outlineWidth = 5;
    }
    auto& a = p.AddComponent<WorldAnchor>();
    a.world = praiseAt;
    a.offset = i == 0 ? Vec2{7, -9} : Vec2{0, 0};
    p.SetActive(false);
    (i == 0 ? gm.getScore01 : gm.getScore00) = &p;
  }
  GameObject& banner = MakeRect(e, "LevelBanner", root, {0.5f, 0.5f}, {0, 80}, {1000, 220});
  for (int i = 0; i < 2; ++i) {
    GameObject& t = MakeRect(e, i == 0 ? "BannerShadow" : "BannerText", banner.transform(),
                             {0.5f, 0.5f}, i == 0 ? Vec2{8, -10} : Vec2{0, 0}, {1000, 220});
    auto& text = t.AddComponent<Text>();
    text.text = "Level 1";
    text.fontSize = 132;
    text.bold = true;
    text.color = i == 0 ? Color{0, 0, 0, 0.5f} : theme::kText;
    if (i == 1) {
      text.outline = theme::kOutline;
      text.outlineWidth = 6;
    }
  }
  banner.SetActive(false);
  gm.levelStartObj = &banner;

  // ---- Bottom band: the pause button -----------------------------------------------------
  Button& pause =
      MakeButton(e, "Pause", root, {0, 0}, {150, 150}, "", kSecondary, call(&GameManager::Pause));
  GameObject& pauseObj = pause.gameObject();
  pauseObj.GetComponent<UIRect>()->anchor = {1, 0};
  pauseObj.transform().localPosition = {-60 - 75, 60 + 75, 0};
  for (float x : {-17.0f, 17.0f}) {
    GameObject& bar = MakeRect(e, "PauseBar", pauseObj.transform(), {0.5f, 0.5f}, {x, 0}, {18, 62});
    auto& bi = bar.AddComponent<Image>();
    bi.sprite = Sprite::RoundRect;
    bi.cornerRadius = 6;
    bi.color = theme::kText;
    bi.raycastTarget = false;
  }

  BuildBombs(e, root, level, spawner, save);

  // ---- Panels ---------------------------------------------------------------------------
  GameObject& backdrop = ui::MakeBackdrop(e, "Backdrop", screen);
  backdrop.SetActive(false);
  gm.backGroundObj = &backdrop;

  // The two end panels carry the game's summary (scenes/summary.h) between text and buttons.
  const Vec2 endCardSize{880, 1060};
  GameObject& over = ui::MakeCard(e, "GameOverPanel", screen, endCardSize, "Game Over");
  AddLines(e, over.transform(), 800, 200, {"A block stood above the line."});
  AddGameSummary(e, over.transform(), {0, 110});
  MakeButton(e, "Restart", over.transform(), {0, -200}, {560, 130}, "Try again", kPrimary,
             call(&GameManager::ReStart));
  MakeButton(e, "Exit", over.transform(), {0, -370}, {560, 130}, "Title screen", kSecondary,
             call(&GameManager::Exit));
  over.SetActive(false);
  gm.gameOverObj = &over;

  GameObject& win = ui::MakeCard(e, "WinPanel", screen, endCardSize, "Level cleared!");
  AddLines(e, win.transform(), 800, 200, {"Well played. The next level awaits."});
  AddGameSummary(e, win.transform(), {0, 110});
  MakeButton(e, "Restart2", win.transform(), {0, -200}, {560, 130}, "Next level", kPrimary,
             call(&GameManager::ReStart));
  MakeButton(e, "Exit2", win.transform(), {0, -370}, {560, 130}, "Title screen", kSecondary,
             call(&GameManager::Exit));
  win.SetActive(false);
  gm.gameWinObj = &win;

  GameObject& paused = ui::MakeCard(e, "PausePanel", screen, {880, 980}, "Paused");
  MakeButton(e, "Resume", paused.transform(), {0, 170}, {600, 130}, "Resume", kPrimary,
             call(&GameManager::Resume));
  MakeButton(e, "Settings", paused.transform(), {0, 10}, {600, 130}, "Settings", kSecondary,
             call(&GameManager::OpenGameSettingPanel));
  MakeButton(e, "Tutorial", paused.transform(), {0, -150}, {600, 130}, "How to score", kSecondary,
             call(&GameManager::Tutorial));
  MakeButton(e, "Exit3", paused.transform(), {0, -310}, {600, 130}, "Title screen", kSecondary,
             call(&GameManager::Exit));
  paused.SetActive(false);
  gm.gamePauseObj = &paused;

  GameObject& settings = ui::MakeCard(e, "SettingsPanel", screen, {880, 820}, "Settings");
  Button& mute = MakeButton(e, "Mute", settings.transform(), {0, 90}, {600, 130}, "Sound: On",
                            kSecondary, call(&GameManager::Mute));
  if (Transform* label = mute.transform().ChildCount() ? &mute.transform().GetChild(0) : nullptr)
    label->gameObject().AddComponent<SoundLabel>().level = &level;
  MakeButton(e, "Reset", settings.transform(), {0, -70}, {600, 130}, "Reset progress",
             theme::Hex(0xD55E00, 0.85f), call(&GameManager::DeleteLevelFile));
  MakeButton(e, "CloseSettings", settings.transform(), {0, -230}, {600, 130}, "Back", kPrimary,
             call(&GameManager::CloseGameSettingPanel));
  settings.SetActive(false);
  gm.gameSettingObj = &settings;

  GameObject* card = nullptr;
  GameObject& intro = MakeModal(e, "Instructions", screen, {940, 1080}, "How to play", &card);
  AddLines(e, card->transform(), 860, 200,
           {"Swipe left or right to slide the piece.", "Swipe down to drop it fast.", "",
            "Tap to turn the hub a quarter turn:", "the next well comes under the piece.", "",
            "Fill a row of five to clear it.", "Keep every well below the dashed line.", "",
            "Reach the level's points to win it."});
  MakeButton(e, "Read", card->transform(), {0, -410}, {600, 130}, "Let's play", kPrimary,
             call(&GameManager::OnButtonRead));
  intro.SetActive(false);
  gm.shuoMingShuObj = &intro;

  GameObject& intro2 = MakeModal(e, "Instructions2", screen, {940, 1080}, "How to score", &card);
  AddLines(
      e, card->transform(), 860, 200,
      {"A row is worth 10 x its well's multiplier x combo.", "",
       "Clearing in one well lowers its multiplier", "and raises the other three.", "",
       "Every row in a row raises the combo, up to 5X;", "a piece that clears nothing resets it.",
       "", "Bombs: one removes the falling piece,", "the other empties the active well."});
  MakeButton(e, "Read2", card->transform(), {0, -410}, {600, 130}, "Got it", kPrimary,
             call(&GameManager::OnButtonRead2));
  intro2.SetActive(false);
  gm.shuoMingShuObj2 = &intro2;
}

}  // namespace cw
