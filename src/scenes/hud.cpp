// The HUD of the game scene (top band, praise, banner, bottom band) and its panels, laid out on
// the 1080 x 1920 reference screen and wired to the game manager's operations. The HUD keeps
// inside the screen's safe area; on a wide screen it moves beside the board (HudLayout).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio/sound_global.h"
#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "fx/breathing_animation.h"
#include "fx/feedback.h"
#include "platform/haptics.h"
#include "platform/text_metrics.h"
#include "rules/button_boom.h"
#include "save/game_save_manager.h"
#include "save/level.h"
#include "scenes/game_scene.h"
#include "scenes/layout.h"
#include "scenes/pieces.h"
#include "scenes/records.h"
#include "scenes/summary.h"
#include "scenes/theme.h"
#include "scenes/ui_kit.h"
#include "scenes/widgets.h"
#include "spawn/spawn_tetromino.h"
#include "version/version.h"

namespace cw {

namespace {

using ui::MakeButton;
using ui::MakeRect;
using ui::MakeText;
using ui::TextDef;

const Color kPrimary = theme::kAccent;
const Color kSecondary = Color{1, 1, 1, 0.14f};
const Color kDanger = theme::Hex(0xD55E00);

// A panel root that fills the screen, with a backdrop of its own and a card in the middle of
// the safe area.
GameObject& MakeModal(Engine& e, const std::string& name, Transform& canvas,
                      const ui::CardLayout& layout, GameObject** cardOut) {
  GameObject& root = e.Create(name, &canvas);
  ui::AddFill(root);
  ui::MakeBackdrop(e, name + "Backdrop", root.transform());
  GameObject& area = ui::MakeFill(e, name + "Area", root.transform(), /*safeArea=*/true);
  *cardOut = &layout.Build(e, name + "Card", area.transform());
  return root;
}

void SetLabelComponent(Button& button, const std::function<void(GameObject&)>& add) {
  if (button.transform().ChildCount() > 0) add(button.transform().GetChild(0).gameObject());
}

}  // namespace

// A round bomb button with a count badge; `icon` draws the picture inside it, `spoken` names
// it for a screen reader (the count follows).
Text& MakeBombButton(Engine& e, const std::string& name, const std::string& spoken, Transform& root,
                     float x, const std::function<void(Transform&)>& icon) {
  Button& b = MakeButton(e, name, root, {0, 0}, {150, 150}, "", kSecondary, [] {});
  b.spokenName = spoken;
  GameObject& o = b.gameObject();
  o.GetComponent<UIRect>()->anchor = {0, 0};
  o.transform().localPosition = {x, 60 + 75, 0};
  icon(o.transform());
  GameObject& badge = MakeRect(e, name + "Badge", o.transform(), {0.5f, 0.5f}, {54, 54}, {68, 68});
  auto& bi = badge.AddComponent<Image>();
  bi.sprite = Sprite::Circle;
  bi.color = theme::kPieceO;
  bi.raycastTarget = false;
  Text& count = MakeText(e, name + "Count", badge.transform(), {0.5f, 0.5f}, {0, 1}, {60, 60},
                         TextDef{.text = "0",
                                 .size = theme::kTextSmall + 2,
                                 .bold = true,
                                 .color = theme::kBackgroundBottom,
                                 .shrinkToFit = true});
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
  Text& boomCount = MakeBombButton(
      e, "Boom", "Bomb: {} left, removes the falling piece", root, 60 + 75, [&](Transform& t) {
        AddIconPart(e, t, Sprite::RoundRect, {16, 24}, {12, 34}, theme::Hex(0xC9B27C), -35);
        AddIconPart(e, t, Sprite::SoftCircle, {28, 42}, {44, 44}, theme::kFlame);
        AddIconPart(e, t, Sprite::Circle, {-4, -8}, {80, 80}, theme::Hex(0x0B1020));
        AddIconPart(e, t, Sprite::Circle, {-22, 10}, {20, 20}, Color{1, 1, 1, 0.35f});
      });
  // The second bomb: a blast wave. It empties the active well.
  Text& boom2Count = MakeBombButton(
      e, "Boom2", "Blast: {} left, empties the active well", root, 60 + 75 + 190,
      [&](Transform& t) {
        AddIconPart(e, t, Sprite::Ring, {0, 0}, {104, 104}, Color{1, 1, 1, 0.55f});
        AddIconPart(e, t, Sprite::Ring, {0, 0}, {74, 74}, theme::kFlame);
        AddIconPart(e, t, Sprite::Circle, {0, 0}, {44, 44}, theme::kEmber);
        AddIconPart(e, t, Sprite::SoftCircle, {0, 0}, {60, 60}, theme::Hex(0xFFD27A, 0.9f));
      });
  // A spent bomb looks spent and answers a press; its listener goes before the bomb's own.
  for (auto [name, second] : {std::pair{"Boom", false}, std::pair{"Boom2", true}}) {
    GameObject* button = e.FindIncludingInactive(name);
    auto& spent = button->AddComponent<SpentBomb>();
    spent.level = &level;
    spent.second = second;
    spent.badge = &e.FindIncludingInactive(std::string(name) + "Badge")->transform();
    spent.Listen();
  }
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
  // What floats over the world (the praise) is placed on the whole screen.
  GameObject& overlay = ui::MakeFill(e, "Overlay", screen);
  // The bands keep inside the safe area and at most the reference width, centred, however
  // wide the screen (HudLayout widens them beside the board); panels and the backdrop still
  // cover the whole screen.
  GameObject& column = ui::MakeFill(e, "HudColumn", screen, /*safeArea=*/true);
  column.GetComponent<UIRect>()->maxSize = {1080, 0};
  Transform& root = column.transform();

  // ---- Top band: level, points to go, combo, score bar ----------------------------------
  const float levelCaption = MeasureText("Level", 64, true);
  const float nextCaption = MeasureText("next level", theme::kTextSmall, false);
  MakeText(e, "LevelCaption", root, {0, 1}, {60 + levelCaption / 2, -96}, {levelCaption, 90},
           TextDef{.text = "Level", .size = 64, .bold = true, .align = TextAlign::Left});
  const float numberLeft = 60 + levelCaption + 20, numberWidth = 440 - numberLeft;
  gm.levelText = &MakeText(
      e, "LevelNumber", root, {0, 1}, {numberLeft + numberWidth / 2, -96}, {numberWidth, 90},
      TextDef{
          .text = "1", .size = 72, .bold = true, .align = TextAlign::Left, .shrinkToFit = true});
  MakeText(e, "NextCaption", root, {0, 1}, {60 + nextCaption / 2, -158}, {nextCaption, 48},
           TextDef{.text = "next level",
                   .size = theme::kTextSmall,
                   .color = theme::kTextDim,
                   .align = TextAlign::Left});
  const float nextLeft = 60 + nextCaption + 16, nextWidth = 440 - nextLeft;
  gm.levelNextText =
      &MakeText(e, "NextLevel", root, {0, 1}, {nextLeft + nextWidth / 2, -158}, {nextWidth, 48},
                TextDef{.text = "2",
                        .size = theme::kTextSmall + 4,
                        .bold = true,
                        .color = theme::kTextDim,
                        .align = TextAlign::Left,
                        .shrinkToFit = true});
  gm.residualScoreText = &MakeText(
      e, "PointsToGo", root, {1, 1}, {-60 - 170, -96}, {340, 90},
      TextDef{
          .text = "50", .size = 72, .bold = true, .align = TextAlign::Right, .shrinkToFit = true});
  MakeText(e, "PointsCaption", root, {1, 1}, {-60 - 170, -158}, {340, 48},
           TextDef{.text = "points to go",
                   .size = theme::kTextSmall,
                   .color = theme::kTextDim,
                   .align = TextAlign::Right});
  GameObject& comboGroup = MakeRect(e, "ComboGroup", root, {0.5f, 1}, {0, -92}, {190, 150});
  gm.comboText =
      &MakeText(e, "ComboCaption", comboGroup.transform(), {0.5f, 1}, {0, -24}, {190, 48},
                TextDef{.text = "COMBO",
                        .size = theme::kTextSmall,
                        .bold = true,
                        .color = theme::Hex(0xF0E442, 0.9f),
                        .shrinkToFit = true});
  gm.nxText = &MakeText(e, "Combo", comboGroup.transform(), {0.5f, 1}, {0, -90}, {190, 84},
                        TextDef{.text = "2X",
                                .size = 64,
                                .bold = true,
                                .color = theme::Hex(0xF0E442),
                                .outline = 3,
                                .shrinkToFit = true});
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
  std::vector<Ref<Text>> transient;
  const Vec3 praiseAt{2, 12.5f, 0};
  for (int i = 0; i < 2; ++i) {
    // The second praise text is the first one's shadow.
    GameObject& p = MakeRect(e, i == 0 ? "PraiseShadow" : "Praise", overlay.transform(),
                             {0.5f, 0.5f}, {0, 0}, {900, 150});
    auto& t = p.AddComponent<Text>();
    t.text = "Good!";
    t.fontSize = 104;
    t.bold = true;
    t.shrinkToFit = true;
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
    transient.push_back(&t);
  }
  GameObject& banner = MakeRect(e, "LevelBanner", root, {0.5f, 0.5f}, {0, 80}, {1000, 220});
  for (int i = 0; i < 2; ++i) {
    GameObject& t = MakeRect(e, i == 0 ? "BannerShadow" : "BannerText", banner.transform(),
                             {0.5f, 0.5f}, i == 0 ? Vec2{8, -10} : Vec2{0, 0}, {960, 220});
    auto& text = t.AddComponent<Text>();
    text.text = "Level 1";
    text.fontSize = 132;
    text.bold = true;
    text.shrinkToFit = true;
    text.color = i == 0 ? Color{0, 0, 0, 0.5f} : theme::kText;
    if (i == 1) {
      text.outline = theme::kOutline;
      text.outlineWidth = 6;
    }
    transient.push_back(&text);
  }
  banner.SetActive(false);
  gm.levelStartObj = &banner;

  // ---- Bottom band: the pause button -----------------------------------------------------
  Button& pause =
      MakeButton(e, "Pause", root, {0, 0}, {150, 150}, "", kSecondary, call(&GameManager::Pause));
  pause.spokenName = "Pause";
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

  auto& hudLayout = canvas.AddComponent<HudLayout>();
  hudLayout.column = column.GetComponent<UIRect>();
  hudLayout.track = &track;
  hudLayout.combo = &comboGroup;
  hudLayout.numbers = {{&gm.levelText->gameObject(), numberLeft},
                       {&gm.levelNextText->gameObject(), nextLeft}};

  // ---- Panels ---------------------------------------------------------------------------
  GameObject& backdrop = ui::MakeBackdrop(e, "Backdrop", screen);
  backdrop.SetActive(false);
  gm.backGroundObj = &backdrop;
  GameObject& area = ui::MakeFill(e, "PanelArea", screen, /*safeArea=*/true);
  Transform& panels = area.transform();
  const float width = theme::kCardWidth;

  // The two end cards: a word, the game's summary (scenes/summary.h), play again or leave.
  struct End {
    const char* name;
    const char* title;
    const char* text;
    const char* summary;
    const char* again;
    const char* againLabel;
    const char* exit;
  };
  auto endCard = [&](const End& end) -> GameObject& {
    GameObject& card =
        ui::CardLayout(width)
            .Title(end.title)
            .Paragraph(end.text)
            .Room(end.summary, kGameSummarySize.y)
            .AddButton(end.again, end.againLabel, kPrimary, call(&GameManager::ReStart),
                       /*submit=*/true)
            .AddButton(end.exit, "Title screen", kSecondary, call(&GameManager::Exit))
            .Build(e, end.name, panels);
    // The summary sits in the room kept for it, so it comes in with the card's own animation.
    for (Transform* child : card.transform().Children())
      if (child->gameObject().name() == end.summary) AddGameSummary(e, *child, {0, 0});
    card.SetActive(false);
    return card;
  };
  GameObject& over = endCard({"GameOverPanel", "Game Over", "A block stood above the dashed line.",
                              "GameOverSummary", "Restart", "Try again", "Exit"});
  gm.gameOverObj = &over;
  GameObject& win = endCard({"WinPanel", "Level cleared!", "Well played. The next level awaits.",
                             "WinSummary", "Restart2", "Next level", "Exit2"});
  gm.gameWinObj = &win;
  // One lock may win the level and lose the game: both cards then stand apart.
  auto& pair = canvas.AddComponent<PanelPair>();
  pair.first = &win;
  pair.second = &over;

  GameObject& paused =
      ui::CardLayout(width)
          .Title("Paused")
          .AddButton("Resume", "Resume", kPrimary, call(&GameManager::Resume), /*submit=*/true)
          // The level again from its start, as Try again does after a loss.
          .AddButton("Restart3", "Restart", kSecondary, call(&GameManager::ReStart))
          .AddButton("Settings", "Settings", kSecondary, call(&GameManager::OpenGameSettingPanel))
          .AddButton("Tutorial", "How to score", kSecondary, call(&GameManager::Tutorial))
          .AddButton("Exit3", "Title screen", kSecondary, call(&GameManager::Exit))
          .Build(e, "PausePanel", panels);
  // The records, from a round button in the pause card's corner (the card's column of buttons
  // is already as tall as a phone held sideways allows): beside the title, or under it where
  // the card stands wide.
  Ref<RecordsPanel> records = &BuildRecordsPanel(e, screen, gm);
  {
    Button& open = MakeButton(e, "Records", paused.transform(), {0, 0},
                              {theme::kTarget, theme::kTarget}, "", kSecondary, [records] {
                                if (RecordsPanel* p = records.Get()) p->Open();
                              });
    // A podium: three bars of the records' places.
    for (auto [x, h] : {std::pair{-26.0f, 40.0f}, std::pair{0.0f, 62.0f}, std::pair{26.0f, 28.0f}})
      AddIconPart(e, open.transform(), Sprite::RoundRect, {x, -34 + h / 2}, {20, h}, theme::kText);
    if (auto* shape = paused.GetComponent<ui::CardShape>()) {
      const float half = theme::kTarget / 2;
      const Vec2 tall{shape->tallSize.x / 2 - 36 - half, shape->tallSize.y / 2 - 36 - half};
      const float leftX = -shape->wideSize.x / 2 + (ui::CardLayout::kWideText + 96) / 2;
      const Vec2 wide{leftX, shape->wideSize.y / 2 - 200 - half};
      shape->places.push_back({&open.transform(), tall, wide});
      open.transform().localPosition = {tall.x, tall.y, 0};
    }
  }
  paused.SetActive(false);
  gm.gamePauseObj = &paused;
  auto& guard = canvas.AddComponent<ResumeGuard>();
  guard.resume = e.FindButton("Resume", false);
  guard.gameManager = &gm;

  // Settings: the switches, and a second step that asks before progress is reset.
  GameObject& settings = ui::MakeFill(e, "SettingsPanel", panels);
  auto& confirm = canvas.AddComponent<ResetConfirm>();
  Ref<ResetConfirm> rc = &confirm;
  auto confirmCall = [rc](void (ResetConfirm::*op)()) {
    return [rc, op] {
      if (ResetConfirm* r = rc.Get()) (r->*op)();
    };
  };
  ui::CardLayout settingsMain(width);
  settingsMain.Title("Settings")
      .AddButton("Mute", "Sound: On", kSecondary, call(&GameManager::Mute));
  Engine* engine = &e;
  Ref<Level> lv = &level;
  // The music apart from the effects: the sound switch above still silences both.
  settingsMain.AddButton("Music", "Music: On", kSecondary, [engine, lv] {
    PlaySound(SoundGlobal::AnNiu, lv ? lv->volume : 1, 1);
    if (SoundManager* sm = SoundManager::instance.Get())
      sm->SetMusic(!SoundManager::MusicOn(*engine));
  });
  const bool canVibrate = e.haptics().available();
  if (canVibrate)
    settingsMain.AddButton("Vibration", "Vibration: On", kSecondary, [engine, lv] {
      PlaySound(SoundGlobal::AnNiu, lv ? lv->volume : 1, 1);
      Feedback::SetVibration(*engine, !Feedback::VibrationOn(*engine));
    });
  // Reduce motion: the landing shake, the flashes and the breathing keep still (kept in the
  // preferences; until the player chooses, the system's wish holds).
  settingsMain.AddButton("Motion", "Reduce motion: Off", kSecondary, [engine, lv] {
    PlaySound(SoundGlobal::AnNiu, lv ? lv->volume : 1, 1);
    Access::SetReducedMotion(engine->prefs(), !engine->reducedMotion());
  });
  settingsMain.AddButton("Reset", "Reset progress", kDanger, confirmCall(&ResetConfirm::Ask))
      .AddButton("About", "About", kSecondary, call(&GameManager::OpenAboutPanel))
      .Gap(4)  // the way back stands a little apart from the switches
      .AddButton("CloseSettings", "Back", kPrimary, call(&GameManager::CloseGameSettingPanel),
                 /*submit=*/true);
  GameObject& mainCard = settingsMain.Build(e, "SettingsMain", settings.transform());
  GameObject& confirmCard =
      ui::CardLayout(width)
          .Title("Reset progress?")
          .Paragraph("Your level goes back to 1 and your bombs to 5 and 3. There is no undo.")
          .AddButton("CancelReset", "Keep my progress", kPrimary,
                     confirmCall(&ResetConfirm::Cancel), /*submit=*/true, /*cancel=*/true)
          .AddButton("ConfirmReset", "Reset", kDanger, confirmCall(&ResetConfirm::Confirm))
          .Build(e, "SettingsConfirm", settings.transform());
  confirmCard.SetActive(false);
  confirm.panel = &settings;
  confirm.main = &mainCard;
  confirm.confirm = &confirmCard;
  confirm.gameManager = &gm;
  if (Button* mute = e.FindButton("Mute", false))
    SetLabelComponent(*mute, [&](GameObject& l) { l.AddComponent<SoundLabel>().level = &level; });
  auto switchLabel = [](const char* caption, bool (*on)(Engine&)) {
    return [caption, on](GameObject& l) {
      auto& label = l.AddComponent<SwitchLabel>();
      label.caption = caption;
      label.on = on;
    };
  };
  if (Button* music = e.FindButton("Music", false))
    SetLabelComponent(*music, switchLabel("Music", &SoundManager::MusicOn));
  if (canVibrate)
    if (Button* v = e.FindButton("Vibration", false))
      SetLabelComponent(*v, switchLabel("Vibration", &Feedback::VibrationOn));
  if (Button* m = e.FindButton("Motion", false))
    SetLabelComponent(*m,
                      switchLabel("Reduce motion", [](Engine& en) { return en.reducedMotion(); }));
  settings.SetActive(false);
  gm.gameSettingObj = &settings;

  // About, from the settings: the version and the credits. Back and Escape return to the
  // settings.
  GameObject& about =
      ui::CardLayout(width)
          .Title("About")
          .Paragraph(std::string(kGameName) + " " + kGameVersion, 48, theme::kText)
          .Gap(12)
          .Paragraph(
              "A falling-block puzzle round a turning cross of four wells, by the "
              "Crosswell developers. Free software under the MIT licence.")
          .Gap(16)
          .Paragraph(
              "Made with SDL2, SDL2_ttf, libpng, nlohmann/json and CLI11, and on the web "
              "with Emscripten; type in DejaVu Sans. The sounds and the icons are the "
              "game's own. Their licences are in the notices that come with the game.",
              34)
          .AddButton("CloseAbout", "Back", kPrimary, call(&GameManager::CloseAboutPanel),
                     /*submit=*/true)
          .Build(e, "AboutPanel", panels);
  about.SetActive(false);
  gm.gameAboutObj = &about;

  GameObject* card = nullptr;
  const std::string rest =
      "Fill a row of five to clear it. Keep every well below the dashed line, and reach the "
      "level's points to win it.";
  GameObject& intro = MakeModal(
      e, "Instructions", screen,
      ui::CardLayout(width)
          .Title("How to play")
          .Alternatives(
              {{"TouchHelp",
                "Swipe left or right to slide the piece, down to drop it fast.\n\nTap to turn "
                "the hub a quarter turn: the next well comes under the piece.\n\n" +
                    rest},
               {"DesktopHelp",
                "Left and Right, or a drag, slide the piece; Down or Space drops it fast.\n\nQ, "
                "Up, a right-click or a click on the hub turns it a quarter turn: the next well "
                "comes under the piece.\n\n" +
                    rest + "\n\nEscape pauses; Enter presses a panel's main button."}})
          .AddButton("Read", "Let's play", kPrimary, call(&GameManager::OnButtonRead),
                     /*submit=*/true),
      &card);
  intro.SetActive(false);
  gm.shuoMingShuObj = &intro;
  auto& hints = canvas.AddComponent<InputHints>();
  hints.touch.push_back(e.FindIncludingInactive("TouchHelp"));
  hints.desktop.push_back(e.FindIncludingInactive("DesktopHelp"));

  GameObject& intro2 = MakeModal(
      e, "Instructions2", screen,
      ui::CardLayout(width)
          .Title("How to score")
          .Paragraph(
              "A row is worth 10 \u00D7 its well's multiplier \u00D7 the combo.\n\nClearing in "
              "one well lowers its multiplier and raises the other three: green with an arrow up "
              "pays more, red with an arrow down less.\n\nEvery row in a row raises the combo, "
              "up to 5X; a piece that clears nothing resets it.\n\nBombs: one removes the "
              "falling piece, the other empties the active well.")
          .AddButton("Read2", "Got it", kPrimary, call(&GameManager::OnButtonRead2),
                     /*submit=*/true),
      &card);
  intro2.SetActive(false);
  gm.shuoMingShuObj2 = &intro2;

  // A buzz and a flash when something happens on the board.
  GameObject& feedbackObj = e.Create("Feedback");
  auto& feedback = feedbackObj.AddComponent<Feedback>();
  feedback.rowFlashObj = RowFlashTemplate();
  feedback.rowPointsObj = RowPointsTemplate();
  feedback.wellBlastObj = WellBlastTemplate();

  // Praise, the banner and rising points never show through or beside a panel.
  auto& hidden = canvas.AddComponent<HiddenUnderPanels>();
  hidden.panels = {&backdrop, &intro, &intro2};
  hidden.texts = transient;
  hidden.feedback = &feedback;
}

}  // namespace cw
