// The game flow: the start state by saved level, the states and their time scale, win (once)
// and loss, restart, the score bar and combo labels, leaving for the start scene and back,
// and the pause on focus loss and Escape.
#include "flow/game_manager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_global.h"
#include "flow/flow_support.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/play.h"

namespace cw {
namespace {

using testing::DropAndLock;
using testing::Game;
using testing::GameOptions;
using testing::SavedProgress;
using testing::ShownPanels;

// Counts exact matches of one sound path, for tests where other sounds may be played in the same
// stretch and comparing the whole list would say too much.
int Count(const std::vector<std::string>& sounds, const std::string& path) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
}

// ---- Start -------------------------------------------------------------------------------

TEST(GameStartTest, WithoutASaveFileTheSceneValuesStand) {
  // Level 0 asks for no saved progress. The level expected below is 1, not 0, so the figures come
  // from the scene itself.
  Game game(GameOptions{.levelNum = 0});
  game.Step();
  Level& level = *game.level();
  EXPECT_EQ(level.levelNum, 1);
  EXPECT_EQ(level.boomNum, 5);
  EXPECT_EQ(level.boom2Num, 3);
  EXPECT_EQ(level.volume, 1.0f);
  EXPECT_EQ(game.manager()->levelNum, 1);
  EXPECT_FALSE(std::filesystem::exists(game.dataDir() + "/game_SaveData"))
      << "loading creates no folder";
}

// One saved level and what the first frame must make of it. The target is 50 points per level, so
// level 12 needs 12 * 50 = 600; the two strings are the expected label texts.
struct StartCase {
  const char* name;
  int levelNum;
  int target;
  const char *level, *next;
};

// GoogleTest finds this overload through the namespace of its argument and prints the case name in
// failures instead of the raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class StartLevelTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartLevelTest, SetsTheTargetTheLabelsAndTheBanner) {
  const StartCase& c = GetParam();
  Game game(GameOptions{.levelNum = c.levelNum});
  game.Step();
  GameManager& gm = *game.manager();
  EXPECT_EQ(gm.levelNum, c.levelNum);
  EXPECT_EQ(gm.levelScore, c.target);
  // With no points scored yet, the whole target remains: at level 3 both figures are 150.
  EXPECT_EQ(gm.residualScore, c.target);
  EXPECT_EQ(gm.score, 0);
  EXPECT_EQ(gm.combo, 1.0f);
  EXPECT_EQ(gm.scoreCoefficientE, 1.0f);
  EXPECT_EQ(gm.scoreCoefficientN, 1.0f);
  EXPECT_EQ(gm.levelText->text, c.level);
  EXPECT_EQ(gm.levelNextText->text, c.next);
  EXPECT_EQ(gm.residualScoreText->text, std::to_string(c.target));
  Transform& banner = gm.levelStartObj->transform();
  EXPECT_TRUE(gm.levelStartObj->activeSelf());
  // The banner's text is held twice, in its first two children, and both copies have to carry the
  // same level.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(banner.GetChild(i).gameObject().GetComponent<Text>()->text,
              std::string("Level ") + c.level);
  EXPECT_EQ(game.engine().time().vSyncCount, 0);
  EXPECT_EQ(game.engine().time().targetFrameRate, 240);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StartLevelTest,
    ::testing::Values(StartCase{"Level1", 1, 50, "1", "2"}, StartCase{"Level3", 3, 150, "3", "4"},
                      StartCase{"Level12", 12, 600, "12", "13"},
                      // A win at the last level replays it: the HUD
                      // promises no level past it.
                      StartCase{"TheLastLevel", 1000000, 50000000, "1000000", "1000000"}),
    test::CaseName());

TEST(GameStartTest, LevelOneHoldsTheBannerUntilTheInstructionsAreRead) {
  // A power of two keeps every frame time exact in binary, so the sums carry no rounding and the
  // tests for scales of exactly 0 and 1 hold on the frame counts given.
  constexpr double kDt = 1.0 / 64;
  Game game(GameOptions{.levelNum = 1});
  game.Step(1, kDt);
  GameManager& gm = *game.manager();
  GameObject& banner = *gm.levelStartObj;
  EXPECT_EQ(banner.transform().localScale.x, 0.0f) << "grows in from nothing";
  game.Step(17, kDt);  // 1/4 s of real time and a frame: fully grown
  EXPECT_EQ(banner.transform().localScale.x, 1.0f);
  // Five seconds of real time at time scale 0. A hold counted in real time would have ended long
  // before, so this shows that the hold waits for game time while the grow-in does not.
  game.Step(5 * 64, kDt);  // however long the instructions are read
  EXPECT_TRUE(banner.activeSelf());
  EXPECT_EQ(banner.transform().localScale.x, 1.0f);
  EXPECT_EQ(game.engine().time().timeScale(), 0.0f);

  game.Click("Read");
  game.Step(1, kDt);
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
  EXPECT_FALSE(gm.gamePause);
  // With the frame after the click this makes 57/64 s of game time, still short of the one-second
  // hold.
  game.Step(56, kDt);  // 7/8 s of game time
  EXPECT_TRUE(banner.activeSelf());
  EXPECT_EQ(banner.transform().localScale.x, 1.0f);
  // Now 81 frames have passed since the click, about 1.27 s, which is more than the 1.125 s that
  // hold and shrink take together.
  game.Step(24, kDt);  // past the second of hold and the 1/8 s shrink
  EXPECT_FALSE(banner.activeSelf());
}

// ---- States and the time scale -----------------------------------------------------------

using Act = std::function<void(Game&)>;

// Builds an act that presses the buttons in order. A frame follows each click, so the panel opened
// by one button is up before the next button on it is clicked. The list is captured by value
// because the act runs long after the table that made it was built.
Act Clicks(std::vector<std::string> buttons) {
  return [buttons](Game& game) {
    for (const std::string& b : buttons) {
      game.Click(b);
      game.Step();
    }
  };
}
Act Escape() {
  return [](Game& game) {
    // The key press gets a frame of its own, so two of these acts in a row count as two separate
    // presses.
    game.Key(Key::Escape);
    game.Step();
  };
}
Act Focus(bool focused) {
  return [focused](Game& game) {
    game.next().focus = focused;
    game.Step();
  };
}
// Calls an operation of the game manager directly, with no button involved. The manager is looked
// up when the act runs, since no game exists yet when the table of cases is built.
Act Call(void (GameManager::*op)()) {
  return [op](Game& game) {
    (game.manager()->*op)();
    game.Step();
  };
}
Act WinNow() {
  return [](Game& game) {
    // Win() does nothing while points remain, so the remainder has to be cleared first.
    game.manager()->residualScore = 0;
    game.manager()->Win();
    game.Step();
  };
}
// Joins two acts into one. The acts above each end with a frame, so the second starts from the
// settled result of the first.
Act Then(Act a, Act b) {
  return [a, b](Game& game) {
    a(game);
    b(game);
  };
}

// A way to reach a state and what must hold there. An empty act means the state right after the
// start, and the set of panels must match exactly, so a panel left open by mistake fails the case
// too.
struct FlowCase {
  const char* name;
  int levelNum;
  Act act;
  float timeScale;
  bool gamePause;
  std::set<std::string> shown;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
  *os << c.name;
}

class FlowStateTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowStateTest, ReachesItsStateWithItsTimeScale) {
  const FlowCase& c = GetParam();
  Game game(GameOptions{.levelNum = c.levelNum});
  game.Step();
  // Calling an empty std::function throws, so the cases that look at the start state alone are
  // skipped here.
  if (c.act) c.act(game);
  game.Step(30);  // every panel animation has ended
  EXPECT_EQ(game.engine().time().timeScale(), c.timeScale);
  EXPECT_EQ(game.manager()->gamePause, c.gamePause);
  EXPECT_EQ(ShownPanels(*game.manager()), c.shown);
}

// The settings take the place of the pause panel instead of lying over it, so the second set has
// no "pause"; the background stays behind either one.
const std::set<std::string> kPaused{"background", "pause"};
const std::set<std::string> kSettings{"background", "settings"};

// In each case gamePause is true exactly when the time scale is 0. The tutorial changes neither:
// opened during play it leaves the game running, and opened over the pause panel or the
// instructions it leaves the game stopped. Escape and focus loss likewise leave the instructions
// as they are, since those already hold the game.
INSTANTIATE_TEST_SUITE_P(
    States, FlowStateTest,
    ::testing::Values(
        FlowCase{"StartAtLevel1", 1, nullptr, 0, true, {"instructions"}},
        FlowCase{"StartAtLevel3", 3, nullptr, 1, false, {}},
        FlowCase{"ReadTheInstructions", 1, Clicks({"Read"}), 1, false, {}},
        FlowCase{"Pause", 3, Clicks({"Pause"}), 0, true, kPaused},
        FlowCase{"Resume", 3, Clicks({"Pause", "Resume"}), 1, false, {}},
        FlowCase{"OpenSettings", 3, Clicks({"Pause", "Settings"}), 0, true, kSettings},
        FlowCase{"CloseSettings", 3, Clicks({"Pause", "Settings", "CloseSettings"}), 0, true,
                 kPaused},
        FlowCase{"MuteInSettings", 3, Clicks({"Pause", "Settings", "Mute"}), 0, true, kSettings},
        FlowCase{"TutorialOverPause",
                 3,
                 Clicks({"Pause", "Tutorial"}),
                 0,
                 true,
                 {"background", "pause", "instructions2"}},
        FlowCase{"TutorialRead", 3, Clicks({"Pause", "Tutorial", "Read2"}), 0, true, kPaused},
        FlowCase{
            "TutorialWhilePlaying", 3, Call(&GameManager::Tutorial), 1, false, {"instructions2"}},
        FlowCase{"TutorialReadWhilePlaying",
                 3,
                 Then(Call(&GameManager::Tutorial), Call(&GameManager::OnButtonRead2)),
                 1,
                 false,
                 {}},
        FlowCase{"TutorialOverInstructions",
                 1,
                 Call(&GameManager::Tutorial),
                 0,
                 true,
                 {"instructions", "instructions2"}},
        FlowCase{"Win", 3, WinNow(), 0, true, {"background", "win"}},
        FlowCase{"GameOver", 3, Call(&GameManager::GameOver), 0, true, {"background", "gameOver"}},
        // Leaving the game pauses it as the pause button would; coming back leaves it paused.
        FlowCase{"FocusLost", 3, Focus(false), 0, true, kPaused},
        FlowCase{"FocusBack", 3, Then(Focus(false), Focus(true)), 0, true, kPaused},
        FlowCase{"FocusLostOnInstructions", 1, Focus(false), 0, true, {"instructions"}},
        FlowCase{"FocusLostInSettings", 3, Then(Clicks({"Pause", "Settings"}), Focus(false)), 0,
                 true, kSettings},
        FlowCase{"FocusLostOnGameOver",
                 3,
                 Then(Call(&GameManager::GameOver), Focus(false)),
                 0,
                 true,
                 {"background", "gameOver"}},
        // Escape pauses, resumes from the pause panel, and goes back from the settings.
        FlowCase{"EscapeWhilePlaying", 3, Escape(), 0, true, kPaused},
        FlowCase{"EscapeOnPause", 3, Then(Escape(), Escape()), 1, false, {}},
        FlowCase{"EscapeInSettings", 3, Then(Clicks({"Pause", "Settings"}), Escape()), 0, true,
                 kPaused},
        FlowCase{"EscapeOnInstructions", 1, Escape(), 0, true, {"instructions"}},
        FlowCase{"EscapeOnWin", 3, Then(WinNow(), Escape()), 0, true, {"background", "win"}}),
    test::CaseName());

TEST(GameFlowTest, PausingOnFocusLossPlaysTheButtonSoundOnce) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  // Reading the sounds also empties the list. The result is dropped here so that the next read
  // holds nothing from the start of the scene.
  game.Sounds();
  Focus(false)(game);
  EXPECT_EQ(game.Sounds(), std::vector<std::string>{SoundGlobal::AnNiu});
  // Getting the focus back does not resume the game, so the second loss meets a game that is still
  // paused and must stay silent.
  Focus(true)(game);
  Focus(false)(game);
  EXPECT_TRUE(game.Sounds().empty()) << "already paused";
}

// ---- Win and loss -------------------------------------------------------------------------

struct WinCase {
  const char* name;
  int residualScore;
  bool wins;
};

void PrintTo(const WinCase& c, std::ostream* os) {
  *os << c.name;
}

// Tries the win condition on both sides of its edge: 1 point left is no win, 0 is, and so is a
// remainder below zero, which a row worth more than was needed leaves behind.
class WinByRemainingTest : public ::testing::TestWithParam<WinCase> {};

TEST_P(WinByRemainingTest, WinsOnlyWhenNoPointsRemain) {
  const WinCase& c = GetParam();
  Game game(GameOptions{.levelNum = 4});
  game.Step();
  GameManager& gm = *game.manager();
  game.Sounds();
  gm.residualScore = c.residualScore;
  // No frame is run after this call. Level, save file, time scale and panels must all have changed
  // by the time it returns.
  gm.Win();
  EXPECT_EQ(gm.won(), c.wins);
  EXPECT_EQ(gm.levelNum, c.wins ? 5 : 4);
  EXPECT_EQ(game.level()->levelNum, c.wins ? 5 : 4);
  // Three copies of the level number have to move together: the manager's, the level record's and
  // the one on disk.
  EXPECT_EQ(SavedProgress(game)->levelNum, c.wins ? 5 : 4) << "saved at once";
  EXPECT_EQ(game.engine().time().timeScale(), c.wins ? 0.0f : 1.0f);
  EXPECT_EQ(gm.gamePause, c.wins);
  EXPECT_EQ(gm.gameWinObj->activeSelf(), c.wins);
  EXPECT_EQ(gm.backGroundObj->activeSelf(), c.wins);
  if (c.wins) {
    EXPECT_EQ(gm.levelText->text, "5");
    EXPECT_EQ(gm.levelNextText->text, "6");
    EXPECT_EQ(gm.residualScore, c.residualScore) << "the old target stands until the restart";
    // The full requests are read here, not just the paths, because the volume factor is checked as
    // well.
    auto sounds = game.SoundRequests();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].path, SoundGlobal::Win);
    EXPECT_EQ(sounds[0].fixVolume, 1.5f);
  } else {
    EXPECT_TRUE(game.Sounds().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Remaining, WinByRemainingTest,
                         ::testing::Values(WinCase{"OnePointLeft", 1, false},
                                           WinCase{"NoPointsLeft", 0, true},
                                           WinCase{"PastTheTarget", -7, true}),
                         test::CaseName());

TEST(WinTest, ALevelIsWonOnce) {
  Game game(GameOptions{.levelNum = 4});
  game.Step();
  GameManager& gm = *game.manager();
  gm.residualScore = 0;
  gm.Win();
  // The panel must be at full size before the second call; otherwise a restarted grow-in could not
  // be told from the first one still running.
  game.Step(20);  // the win panel has grown in
  const std::string file = game.dataDir() + "/game_SaveData/inventory.txt";
  // With the file gone, a second save would show itself by creating it again.
  std::filesystem::remove(file);
  game.Sounds();
  // A remainder below zero meets the win condition again, so nothing but the memory of the first
  // win can stop the second call.
  gm.residualScore = -30;
  gm.Win();
  game.Step();
  EXPECT_EQ(gm.levelNum, 5);
  EXPECT_EQ(game.level()->levelNum, 5);
  EXPECT_FALSE(std::filesystem::exists(file)) << "no second save";
  EXPECT_TRUE(game.Sounds().empty()) << "no second sound";
  EXPECT_EQ(gm.gameWinObj->transform().localScale.x, 1.0f) << "no second grow-in";
}

TEST(WinTest, TheLastLevelIsPlayedAgainOnceWon) {
  Game game(GameOptions{.levelNum = kLastLevelNum});
  game.Step();
  GameManager& gm = *game.manager();
  EXPECT_EQ(gm.levelScore, kLastLevelNum * 50);
  gm.residualScore = 0;
  gm.Win();
  EXPECT_TRUE(gm.won());
  EXPECT_EQ(gm.levelNum, kLastLevelNum);
  EXPECT_EQ(SavedProgress(game)->levelNum, kLastLevelNum);
  EXPECT_EQ(gm.levelText->text, std::to_string(kLastLevelNum));
  EXPECT_EQ(gm.levelNextText->text, std::to_string(kLastLevelNum)) << "the same level again";
}

TEST(WinTest, RowsScoredAfterTheTargetInTheSameLockDoNotWinAgain) {
  Game game(GameOptions{.levelNum = 2});
  game.spawner()->nextTetromino = 1;  // an O bar completes rows 0 and 1
  // A row is five blocks wide, and these leave columns 2 and 3 open in both rows, just the width
  // of the O.
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {4, 0}, {0, 1}, {1, 1}, {4, 1}});
  game.Step();
  // The target at level 2 is 100. The first row brings 95 + 10 = 105 and wins; the second adds 16
  // for 121, still past the target. A second win would show as level 4 and a second win sound.
  game.manager()->score = 95;
  ASSERT_TRUE(DropAndLock(game));
  EXPECT_EQ(game.manager()->score, 95 + 10 + 16);
  EXPECT_EQ(game.level()->levelNum, 3);
  EXPECT_EQ(SavedProgress(game)->levelNum, 3);
  EXPECT_EQ(Count(game.Sounds(), SoundGlobal::Win), 1);
}

TEST(GameOverTest, EveryBlockAboveTheLimitEndsTheGameOnceMore) {
  Game game(GameOptions{.levelNum = 3});
  // Row 10 is the highest row a block may stand in.
  game.Blocks(kPlaneN, {{0, 10}, {0, 11}, {0, 12}, {0, 13}});
  game.Step();
  ASSERT_TRUE(DropAndLock(game));
  std::vector<Audio::Request> lost;
  for (const Audio::Request& r : game.SoundRequests())
    if (r.path == SoundGlobal::ShiBai) lost.push_back(r);
  // Rows 11, 12 and 13 lie above the limit and row 10 does not, so the loss is announced three
  // times, once for each block too high.
  ASSERT_EQ(lost.size(), 3u);
  EXPECT_EQ(lost[0].volume, 1.0f);
  EXPECT_EQ(lost[0].fixVolume, 2.0f);
  GameManager& gm = *game.manager();
  EXPECT_EQ(ShownPanels(gm), (std::set<std::string>{"background", "gameOver"}));
  EXPECT_EQ(game.engine().time().timeScale(), 0.0f);
  EXPECT_TRUE(gm.gamePause);
  EXPECT_EQ(game.level()->levelNum, 3) << "a loss changes no progress";
  EXPECT_EQ(SavedProgress(game)->levelNum, 3);
}

TEST(GameOverTest, AWinningLockThatEndsTheGameShowsBothPanels) {
  Game game(GameOptions{.levelNum = 2});
  // The bar completes row 0; the blocks above then come down to rows 11 and 12.
  game.Blocks(kPlaneN, {{0, 0}, {0, 12}, {0, 13}});
  game.Step();
  // The completed row gives 95 + 10 = 105 against a target of 100, so the same lock both wins and
  // loses. Neither outcome hides the panel of the other.
  game.manager()->score = 95;
  ASSERT_TRUE(DropAndLock(game));
  EXPECT_EQ(ShownPanels(*game.manager()), (std::set<std::string>{"background", "win", "gameOver"}));
  EXPECT_EQ(SavedProgress(game)->levelNum, 3) << "advanced and saved before the loss";
  std::vector<std::string> sounds = game.Sounds();
  EXPECT_EQ(Count(sounds, SoundGlobal::Win), 1);
  EXPECT_EQ(Count(sounds, SoundGlobal::ShiBai), 2);
}

struct RestartCase {
  const char* name;
  bool won;
  int levelAfter;
};

void PrintTo(const RestartCase& c, std::ostream* os) {
  *os << c.name;
}

class RestartTest : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartTest, LoadsTheGameSceneAgainWithAFreshScore) {
  const RestartCase& c = GetParam();
  Game game(GameOptions{.levelNum = 2});
  game.Step();
  GameManager* gm = game.manager();
  gm->score = c.won ? 120 : 30;
  // Win() goes by the remainder, so it has to follow the score set by hand: 100 - 120 = -20 wins,
  // while 100 - 30 = 70 would not.
  gm->residualScore = gm->levelScore - gm->score;
  if (c.won)
    gm->Win();
  else
    gm->GameOver();
  game.Step();
  game.Sounds();
  game.Click("Restart");  // the one on the panel shown
  game.Step();
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
  EXPECT_EQ(game.Sounds(), std::vector<std::string>{SoundGlobal::AnNiu});
  // The frame of the click sets the time scale and plays the sound; this further one lets the
  // reloaded scene start before its values are read.
  game.Step();
  // The reload replaces the scene's objects, so the pointer taken before it must not be used any
  // more.
  gm = game.manager();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->levelNum, c.levelAfter);
  EXPECT_EQ(gm->score, 0);
  EXPECT_EQ(gm->levelScore, 50 * c.levelAfter);
  EXPECT_EQ(gm->residualScore, 50 * c.levelAfter);
  EXPECT_FALSE(gm->gamePause);
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
  EXPECT_TRUE(ShownPanels(*gm).empty());
}

INSTANTIATE_TEST_SUITE_P(After, RestartTest,
                         ::testing::Values(RestartCase{"AWinEntersTheNextLevel", true, 3},
                                           RestartCase{"ALossReplaysTheLevel", false, 2}),
                         test::CaseName());

// ---- The HUD -------------------------------------------------------------------------------

TEST(HudTest, ScoreBarFillsWithTheShareOfTheTarget) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  GameManager& gm = *game.manager();
  // The target at level 3 is 150, so 75 points fill half the bar. These fractions are exact in a
  // float, which allows a plain equality check.
  const struct {
    int score;
    float fill;
  } cases[] = {{0, 0}, {75, 0.5f}, {150, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    gm.score = c.score;
    // The bar follows the score once a frame, not at the moment the score is set.
    game.Step();
    EXPECT_EQ(gm.ScoreLine->fillAmount, c.fill);
  }
  // Past the target the bar is full (the image draws the fraction limited to 1).
  gm.score = 160;
  game.Step();
  EXPECT_GE(gm.ScoreLine->fillAmount, 1.0f);
}

TEST(HudTest, ComboLabelsShowFromTwoToFive) {
  Game game(GameOptions{.levelNum = 3});
  game.Step();
  GameManager& gm = *game.manager();
  // The closing 1 repeats the first case on purpose: by then the labels have been shown, so it
  // proves that they are hidden again. The text of a hidden label is left unchecked.
  const struct {
    float combo;
    bool shown;
    const char* label;
  } cases[] = {
      {1, false, nullptr}, {2, true, "2X"}, {4, true, "4X"}, {5, true, "5X"}, {1, false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combo);
    gm.combo = c.combo;
    game.Step();
    EXPECT_EQ(gm.comboText->enabled, c.shown);
    EXPECT_EQ(gm.nxText->enabled, c.shown);
    EXPECT_TRUE(gm.nxText->gameObject().activeSelf()) << "the labels' objects stay active";
    if (c.label) {
      EXPECT_EQ(gm.nxText->text, c.label);
    }
  }
  // Any other value leaves the labels as they were.
  gm.combo = 3;
  game.Step();
  gm.combo = 6;
  game.Step();
  EXPECT_TRUE(gm.nxText->enabled);
  EXPECT_EQ(gm.nxText->text, "3X");
}

// ---- Leaving and entering the game scene ---------------------------------------------------

struct ExitCase {
  const char* name;
  int savedLevel;
  float timeScaleInStartScene;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class ExitBySavedLevelTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitBySavedLevelTest, SetsTheTimeScaleToOneAndTheStartSceneSetsItBySavedLevel) {
  const ExitCase& c = GetParam();
  Game game(GameOptions{.levelNum = c.savedLevel});
  game.Step();
  // Level 1 already stands still behind its instructions, while level 2 is running and has to be
  // paused. Both cases thus leave from time scale 0, and the 1 after Exit() is a real change.
  if (c.savedLevel != 1) {
    game.Click("Pause");
    game.Step();
  }
  ASSERT_EQ(game.engine().time().timeScale(), 0.0f);
  game.Sounds();
  game.manager()->Exit();
  // Checked before any frame runs, so it is Exit() itself that sets the scale.
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
  EXPECT_EQ(game.Sounds(), std::vector<std::string>{SoundGlobal::AnNiu});
  game.Step();
  EXPECT_EQ(game.engine().activeScene(), kStartScene);
  // The first frame switched the scene; in this one the start scene's own game manager sets the
  // scale, to 0 for saved level 1 and to 1 for level 2.
  game.Step();
  EXPECT_EQ(game.engine().time().timeScale(), c.timeScaleInStartScene);
}

INSTANTIATE_TEST_SUITE_P(SavedLevels, ExitBySavedLevelTest,
                         ::testing::Values(ExitCase{"FromLevel1", 1, 0},
                                           ExitCase{"FromLevel2", 2, 1}),
                         test::CaseName());

TEST(ExitTest, TheExitButtonOfThePausePanelLeaves) {
  Game game(GameOptions{.levelNum = 2});
  game.Step();
  // Goes through the real buttons, which also proves that the exit button can be reached from the
  // pause panel.
  Clicks({"Pause", "Exit"})(game);
  EXPECT_EQ(game.engine().activeScene(), kStartScene);
}

TEST(FirstStartTest, EntersTheGameSceneWithoutTouchingTheTimeScale) {
  Game game(GameOptions{.levelNum = 2, .scene = kStartScene});
  game.Step();
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f) << "the start scene's own game manager";
  // A scale that no state of the game uses, so any write to it during the change of scene would be
  // noticed.
  game.engine().time().SetTimeScale(0.25f);
  game.Sounds();
  game.manager()->FirstStart();  // what the start control calls once the player may enter
  game.Step();
  EXPECT_EQ(game.engine().activeScene(), kGameScene);
  EXPECT_EQ(game.engine().time().timeScale(), 0.25f);
  EXPECT_TRUE(game.Sounds().empty()) << "no button sound";
  // One frame later the manager of the game scene has started and sets the scale for level 2,
  // replacing the 0.25 that was carried over.
  game.Step();
  EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
  EXPECT_EQ(game.manager()->levelNum, 2);
}

// ---- Without a progress record ---------------------------------------------------------------

TEST(NoProgressRecordTest, SoundsPlayAtFullVolumeAndNoMusicStarts) {
  // The engine is put together by hand, without a level object. Log, device and audio are declared
  // before it because it is given pointers to them, and locals are destroyed in reverse order, so
  // they outlive it.
  Log log;
  log.echo = false;
  RecordingAudioDevice device;
  Audio audio(std::string(CW_SOURCE_DIR) + "/assets", &device);
  Engine engine(EngineDef{.log = &log, .audio = &audio});
  GameObject& soundObj = engine.Create("SoundManager");
  soundObj.AddComponent<AudioSource>();
  soundObj.AddComponent<SoundManager>();
  GameManager& gm = engine.Create("GameManager").AddComponent<GameManager>();
  engine.Frame(1.0 / 60, InputFrame{});
  EXPECT_TRUE(log.captured().empty()) << "no music without a record";
  // No panels were assigned to this manager, and both calls must still go through. No frame runs
  // before the requests are taken, so they come in the order of the calls, each at the full volume
  // used when there is no record to read it from.
  gm.GameOver();
  gm.Pause();
  std::vector<Audio::Request> requests = audio.TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, SoundGlobal::ShiBai);
  EXPECT_EQ(requests[0].volume, 1.0f);
  EXPECT_EQ(requests[1].path, SoundGlobal::AnNiu);
  EXPECT_EQ(requests[1].volume, 1.0f);
}

}  // namespace
}  // namespace cw
