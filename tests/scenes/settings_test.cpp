// The settings panel as a player uses it: resetting progress asks first, and Back (or Escape)
// on that question keeps everything; vibration can be switched off where the device vibrates,
// and the game then asks for none; About shows the version and the credits, and every way
// back from it leads to the settings. Enter presses a panel's main button; Space only drops.
#include <gtest/gtest.h>

#include "fx/feedback.h"
#include "platform/haptics.h"
#include "scenes/ui_kit.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/play.h"
#include "version/version.h"

namespace cw {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::SavedProgress;

bool Shown(Game& g, const char* name) {
  GameObject* o = g.engine().FindIncludingInactive(name);
  return o && o->activeInHierarchy();
}

// A game at level 7 with its settings open.
struct Settings {
  Game game{GameOptions{.levelNum = 7, .boomNum = 2, .boom2Num = 1}};
  Settings() {
    game.Step();
    for (const char* b : {"Pause", "Settings"}) {
      Click(b);
      game.Step(30);  // grown in
    }
  }
  void Click(const char* button) {
    game.Click(button);
    game.Step(2);
  }
  void Press(Key key) {
    game.Key(key);
    game.Step(2);
  }
  int savedLevel() { return SavedProgress(game)->levelNum; }
};

TEST(ResetConfirmTest, ResetAsksFirstAndKeepsEverythingUntilConfirmed) {
  Settings s;
  s.Click("Reset");
  EXPECT_TRUE(Shown(s.game, "SettingsConfirm"));
  EXPECT_FALSE(Shown(s.game, "SettingsMain"));
  EXPECT_EQ(s.savedLevel(), 7);
  EXPECT_EQ(s.game.level()->levelNum, 7);
  EXPECT_TRUE(s.game.manager()->gamePause);
  s.Click("ConfirmReset");
  EXPECT_EQ(s.savedLevel(), 1);
  EXPECT_EQ(SavedProgress(s.game)->boomNum, 5);
}

struct WayBack {
  const char* name;
  std::function<void(Settings&)> act;
};

const WayBack kWaysBack[] = {
    {"keep my progress", [](Settings& s) { s.Click("CancelReset"); }},
    {"escape", [](Settings& s) { s.Press(Key::Escape); }},
    {"enter", [](Settings& s) { s.Press(Key::Enter); }},
};

void PrintTo(const WayBack& w, std::ostream* os) {
  *os << w.name;
}

class ResetWayBackTest : public ::testing::TestWithParam<WayBack> {};

TEST_P(ResetWayBackTest, LeavesTheProgressAndReturnsToTheSettings) {
  Settings s;
  s.Click("Reset");
  GetParam().act(s);
  EXPECT_FALSE(Shown(s.game, "SettingsConfirm"));
  EXPECT_TRUE(Shown(s.game, "SettingsMain")) << "one step back, still in the settings";
  EXPECT_EQ(s.savedLevel(), 7);
  EXPECT_EQ(s.game.level()->levelNum, 7);
  EXPECT_EQ(s.game.engine().activeScene(), kGameScene);
}

INSTANTIATE_TEST_SUITE_P(Ways, ResetWayBackTest, ::testing::ValuesIn(kWaysBack), test::CaseName());

TEST(ResetConfirmTest, TheSettingsOpenOnTheirFirstStepAgain) {
  Settings s;
  s.Click("Reset");
  s.game.manager()->CloseGameSettingPanel();  // leaving the panel some other way
  s.game.Step(2);
  s.Click("Settings");
  EXPECT_TRUE(Shown(s.game, "SettingsMain"));
  EXPECT_FALSE(Shown(s.game, "SettingsConfirm"));
}

// ---- About ---------------------------------------------------------------------------------

// The texts shown under `name`, joined.
std::string TextsUnder(Game& g, const char* name) {
  std::string all;
  GameObject* root = g.engine().FindIncludingInactive(name);
  if (!root) return all;
  std::vector<Transform*> open{&root->transform()};
  while (!open.empty()) {
    Transform* t = open.back();
    open.pop_back();
    if (!t->gameObject().activeInHierarchy()) continue;
    if (auto* text = t->gameObject().GetComponent<Text>()) all += text->text + "\n";
    for (Transform* c : t->Children()) open.push_back(c);
  }
  return all;
}

TEST(AboutTest, ShowsTheVersionOfTheBuildAndTheCredits) {
  Settings s;
  s.Click("About");
  s.game.Step(30);
  EXPECT_TRUE(Shown(s.game, "AboutPanel"));
  EXPECT_FALSE(Shown(s.game, "SettingsPanel"));
  EXPECT_TRUE(s.game.manager()->gamePause);
  const std::string texts = TextsUnder(s.game, "AboutPanel");
  EXPECT_NE(texts.find(std::string("Crosswell ") + kGameVersion), std::string::npos) << texts;
  for (const char* credit :
       {"MIT", "SDL2", "SDL2_ttf", "libpng", "nlohmann/json", "CLI11", "Emscripten", "DejaVu Sans"})
    EXPECT_NE(texts.find(credit), std::string::npos) << credit << " in " << texts;
}

const WayBack kWaysBackFromAbout[] = {
    {"back", [](Settings& s) { s.Click("CloseAbout"); }},
    {"escape", [](Settings& s) { s.Press(Key::Escape); }},
    {"enter", [](Settings& s) { s.Press(Key::Enter); }},
};

class AboutWayBackTest : public ::testing::TestWithParam<WayBack> {};

TEST_P(AboutWayBackTest, ReturnsToTheSettings) {
  Settings s;
  s.Click("About");
  s.game.Step(30);
  GetParam().act(s);
  EXPECT_FALSE(Shown(s.game, "AboutPanel"));
  EXPECT_TRUE(Shown(s.game, "SettingsMain")) << "one step back, still in the settings";
  EXPECT_FALSE(Shown(s.game, "PausePanel"));
  EXPECT_TRUE(s.game.manager()->gamePause);
  EXPECT_EQ(s.game.level()->levelNum, 7);
  // The settings' own Escape still leads on to the pause panel.
  s.game.Step(30);
  s.game.Key(Key::Escape);
  s.game.Step(2);
  EXPECT_TRUE(Shown(s.game, "PausePanel"));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutWayBackTest, ::testing::ValuesIn(kWaysBackFromAbout),
                         test::CaseName());

// ---- Vibration -----------------------------------------------------------------------------

class PhoneHaptics : public Haptics {
 public:
  bool available() const override { return true; }
};

TEST(VibrationTest, OnlyADeviceThatVibratesOffersTheSetting) {
  Game desktop;
  EXPECT_EQ(desktop.engine().FindButton("Vibration", false), nullptr);
  PhoneHaptics phone;
  Game game(GameOptions{.haptics = &phone});
  EXPECT_NE(game.engine().FindButton("Vibration", false), nullptr);
}

TEST(VibrationTest, LocksClearsAndBombsBuzzUntilSwitchedOffAndTheSettingIsKept) {
  PhoneHaptics phone;
  Game game(GameOptions{.boomNum = 5, .haptics = &phone});
  game.Step();
  // A lock that clears a row: one buzz, the clear's.
  game.Blocks(kPlaneN, {{0, 0}});
  game.spawner()->scriptedChoices = {0};
  ASSERT_TRUE(testing::DropAndLock(game));
  game.Step();
  EXPECT_EQ(phone.requests(), 1);
  EXPECT_EQ(phone.lastMilliseconds(), Feedback::kClearMs);
  ASSERT_TRUE(game.StepUntilPiece());
  ASSERT_TRUE(testing::DropAndLock(game));
  EXPECT_EQ(phone.requests(), 2);
  EXPECT_EQ(phone.lastMilliseconds(), Feedback::kLockMs);
  ASSERT_TRUE(game.StepUntilPiece());
  game.Click("Boom");
  game.Step();
  EXPECT_EQ(phone.requests(), 3);
  EXPECT_EQ(phone.lastMilliseconds(), Feedback::kBombMs);

  for (const char* b : {"Pause", "Settings", "Vibration", "CloseSettings", "Resume"}) {
    game.Click(b);
    game.Step(20);
  }
  EXPECT_EQ(game.engine().prefs().GetInt(Feedback::kVibrationKey, 1), 0);
  game.Click("Boom");
  game.Step();
  ASSERT_TRUE(game.StepUntilPiece());
  ASSERT_TRUE(testing::DropAndLock(game));
  EXPECT_EQ(phone.requests(), 3) << "switched off";
  // Kept in the preferences file, for the next run.
  Prefs again(game.storage(), &game.log());
  EXPECT_EQ(again.GetInt(Feedback::kVibrationKey, 1), 0);
}

// ---- Enter and Space on the game's panels ---------------------------------------------------

TEST(PanelKeysTest, EnterPressesThePanelsMainButtonAndSpaceOnlyDrops) {
  Game game(GameOptions{.levelNum = 1});
  game.Step(2);
  ASSERT_TRUE(game.manager()->gamePause);
  game.Key(Key::Space);
  game.Step(2);
  EXPECT_TRUE(Shown(game, "Instructions")) << "Space does not press Let's play";
  game.Key(Key::Enter);
  game.Step(2);
  EXPECT_FALSE(game.manager()->gamePause) << "Let's play";
  EXPECT_FALSE(Shown(game, "Instructions"));
  ASSERT_TRUE(game.StepUntilPiece());
  game.Click("Pause");
  game.Step(30);
  game.Key(Key::Space);
  game.Step(2);
  EXPECT_TRUE(game.manager()->gamePause) << "Space does not resume";
  EXPECT_EQ(game.piece()->fallTime, 0.4f) << "nor does it drop the piece under the panel";
  game.Key(Key::Enter);
  game.Step(2);
  EXPECT_FALSE(game.manager()->gamePause) << "Enter resumes";
  EXPECT_EQ(game.piece()->fallTime, 0.4f) << "the Enter that resumed did not drop the piece";
  game.Key(Key::Space);
  game.Step(2);
  EXPECT_NE(game.piece()->fallTime, 0.4f) << "Space drops it";
}

// A player who drops with Space every half second through a game over keeps the summary in
// front of them: Space never starts the next game.
TEST(PanelKeysTest, SpaceThroughAGameOverLeavesTheSummaryShown) {
  Game game(GameOptions{.levelNum = 3});
  ASSERT_TRUE(game.StepUntilPiece());
  game.manager()->GameOver();
  for (int i = 0; i < 8; ++i) {
    game.Key(Key::Space);
    game.Step(30);
    ASSERT_EQ(game.engine().activeScene(), kGameScene);
    ASSERT_TRUE(Shown(game, "GameOverPanel")) << "after " << i + 1 << " presses";
  }
}

// Enter waits until the panel has grown in: a press during the grow-in is not kept.
TEST(PanelKeysTest, EnterDuringTheGrowInPressesNothing) {
  Game game(GameOptions{.levelNum = 3});
  ASSERT_TRUE(game.StepUntilPiece());
  game.Click("Pause");
  game.Step(1);
  for (int frame = 1; frame < 14; ++frame) {  // the grow-in lasts a quarter second
    game.Key(Key::Enter);
    game.Step(1);
    ASSERT_TRUE(game.manager()->gamePause) << "frame " << frame << " of the grow-in";
  }
  game.Step(4);
  game.Key(Key::Enter);
  game.Step(1);
  EXPECT_FALSE(game.manager()->gamePause) << "grown in: Enter resumes";
}

}  // namespace
}  // namespace cw
