// The player's records and the summary on the end panels: a game's figures are merged into
// stats.json when it ends (won, lost, or left), a new best is marked against the records as they
// stood before the game, and the save file stays as it was.
#include "flow/game_stats.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/storage.h"
#include "save/level.h"
#include "save/save_format.h"
#include "save/stats_file.h"
#include "scenes/summary.h"
#include "support/game_fixture.h"
#include "support/play.h"

namespace cw {
namespace {

using testing::DropAndLock;
using testing::Game;
using testing::GameOptions;
using testing::TurnTo;

// Level 1 won with three I pieces, one row in each of the wells N, W and S: 10 + 22 + 36 points
// at combos 1, 2 and 3.
void PlayToWin(Game& game) {
  game.Step(2);
  game.Click("Read");
  game.Step();
  game.spawner()->scriptedChoices = {0, 0, 1};
  game.Blocks(kPlaneN, {{0, 0}});
  game.Blocks(kPlaneW, {{0, 0}});
  game.Blocks(kPlaneS, {{0, 0}});
  ASSERT_TRUE(DropAndLock(game));
  TurnTo(game, kPlaneW);
  ASSERT_TRUE(DropAndLock(game));
  TurnTo(game, kPlaneS);
  ASSERT_TRUE(DropAndLock(game));
  game.Step(30);
  ASSERT_TRUE(game.manager()->won());
}

// A game over at level 2: one I piece dropped onto a stack that reaches row 10.
void PlayToGameOver(Game& game) {
  std::initializer_list<std::pair<int, int>> stack = {{0, 9},  {1, 9},  {2, 9},  {3, 9},
                                                      {0, 10}, {1, 10}, {2, 10}, {3, 10}};
  game.Blocks(kPlaneN, stack);
  ASSERT_TRUE(DropAndLock(game));
  game.Step(30);
  ASSERT_TRUE(game.manager()->gameOverObj->activeSelf());
}

PlayerRecords OnDisk(Game& game) {
  return ReadRecordsFile(StatsFileOf(game.dataDir())).records;
}

std::string Label(Game& game, const char* name) {
  GameObject* o = game.engine().Find(name);
  Text* t = o ? o->GetComponent<Text>() : nullptr;
  return t ? t->text : "(none)";
}

bool Shown(Game& game, const char* name) {
  return game.engine().Find(name) != nullptr;
}

// Starts the game scene again, as a restart would, so that it reads the records anew.
void Reload(Game& game) {
  game.engine().LoadSceneNow(kGameScene);
  game.Step();
}

TEST(GameStatsTest, AWonLevelIsMergedSavedAndShownAsNewBests) {
  Game game({.levelNum = 1});
  PlayToWin(game);
  const GameStats::Summary* s = GameStats::current->summary();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->won);
  EXPECT_EQ(s->game.score, 68);
  EXPECT_EQ(s->game.rows, 3);
  EXPECT_EQ(s->game.pieces, 3);
  EXPECT_EQ(s->game.bestCombo, 3);
  EXPECT_EQ(s->game.rowsByWell[kPlaneN] + s->game.rowsByWell[kPlaneW] + s->game.rowsByWell[kPlaneS],
            3);
  EXPECT_TRUE(s->newBestScore && s->newBestRows && s->newBestCombo && s->newBestLevel);

  PlayerRecords r = OnDisk(game);
  EXPECT_EQ(r, s->after);
  EXPECT_EQ(r.gamesPlayed, 1);
  EXPECT_EQ(r.levelsWon, 1);
  EXPECT_EQ(r.piecesPlaced, 3);
  EXPECT_EQ(r.rowsCleared, 3);
  EXPECT_EQ(r.bestScore, 68);
  EXPECT_EQ(r.bestLevel, 2) << "winning level 1 reaches level 2";

  // The win panel shows the summary, every figure a new best: the mark stands where the old
  // best would.
  EXPECT_EQ(Label(game, "SummaryScore"), "68");
  EXPECT_EQ(Label(game, "SummaryRows"), "3");
  EXPECT_EQ(Label(game, "SummaryCombo"), "3");
  // Three rows in a row are a streak of 3, while the HUD's combo reads 4X: two numbers, two
  // names.
  EXPECT_EQ(Label(game, "SummaryComboCaption"), "STREAK");
  EXPECT_NE(Label(game, "SummaryComboCaption"), Label(game, "ComboCaption"));
  for (const char* figure : {"Score", "Rows", "Combo"}) {
    std::string name = std::string("Summary") + figure;
    EXPECT_TRUE(Shown(game, (name + "New").c_str())) << figure;
    EXPECT_FALSE(Shown(game, (name + "BestValue").c_str())) << figure;
  }

  // The save file is the game's own, its format untouched.
  auto bytes = Storage::ReadFile(game.dataDir() + "/game_SaveData/inventory.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*DecodeRecordStream(*bytes), R"({"levelNum":2,"boomNum":5,"boom2Num":3,"volume":1.0})");
}

TEST(GameStatsTest, AWorseGameMarksNoNewBestAndAddsToTheTotals) {
  Game game({.levelNum = 1});
  PlayToWin(game);
  PlayerRecords first = OnDisk(game);
  Reload(game);  // level 2 now
  PlayToGameOver(game);
  const GameStats::Summary* s = GameStats::current->summary();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->won);
  EXPECT_EQ(s->before, first);
  EXPECT_FALSE(s->newBestScore || s->newBestRows || s->newBestCombo || s->newBestLevel);
  PlayerRecords r = OnDisk(game);
  EXPECT_EQ(r.gamesPlayed, 2);
  EXPECT_EQ(r.levelsWon, 1);
  EXPECT_EQ(r.piecesPlaced, 4);
  EXPECT_EQ(r.bestScore, 68);
  EXPECT_EQ(r.bestLevel, 2);
  // This level's figures, each beside the best it did not beat.
  EXPECT_EQ(Label(game, "SummaryScore"), "0");
  EXPECT_EQ(Label(game, "SummaryScoreBestValue"), "Best 68");
  EXPECT_EQ(Label(game, "SummaryRowsBestValue"), "Best 3");
  EXPECT_EQ(Label(game, "SummaryComboBestValue"), "Best 3");
  EXPECT_FALSE(Shown(game, "SummaryScoreNew"));
  EXPECT_FALSE(Shown(game, "SummaryRowsNew"));
  EXPECT_FALSE(Shown(game, "SummaryComboNew"));
}

TEST(GameStatsTest, AGameLeftBeforeItsEndStillCounts) {
  Game game;
  game.Step(2);
  ASSERT_TRUE(DropAndLock(game));
  game.Click("Boom2");
  game.Step();
  EXPECT_EQ(OnDisk(game), PlayerRecords{}) << "nothing is written while the game goes on";
  game.Click("Pause");
  game.Step();
  EXPECT_EQ(OnDisk(game).piecesPlaced, 1) << "a pause saves what was played";
  game.Click("Exit3");
  game.Step(2);
  PlayerRecords r = OnDisk(game);
  EXPECT_EQ(r.gamesPlayed, 1);
  EXPECT_EQ(r.piecesPlaced, 1);
  EXPECT_EQ(r.bombsUsed, 1);
  EXPECT_EQ(r.levelsWon, 0);
  EXPECT_EQ(r.bestLevel, 2);
}

// Counts at the top of their range stay there (they neither wrap nor stop the game).
TEST(GameStatsTest, CountsSaturate) {
  Game game({.levelNum = 1});
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  PlayerRecords full{.gamesPlayed = kMost,
                     .levelsWon = kMost,
                     .piecesPlaced = kMost - 1,
                     .rowsCleared = kMost,
                     .bombsUsed = kMost};
  ASSERT_TRUE(WriteRecordsFile(game.engine().storage(), full, nullptr));
  Reload(game);
  PlayToWin(game);
  PlayerRecords r = OnDisk(game);
  EXPECT_EQ(r.gamesPlayed, kMost);
  EXPECT_EQ(r.levelsWon, kMost);
  EXPECT_EQ(r.piecesPlaced, kMost);
  EXPECT_EQ(r.rowsCleared, kMost);
  EXPECT_EQ(r.bestScore, 68);
}

// When the save file cannot be written, what the session reached stays in memory: the next
// scene plays on from the won level with the bombs as they were left, and the file gets it as
// soon as writing works again.
TEST(GameStatsTest, ProgressThatCannotBeSavedLivesOnInTheSession) {
  Game game({.levelNum = 1});
  const std::string file = game.dataDir() + "/game_SaveData/inventory.txt";
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a rename onto it fails
  PlayToWin(game);
  Reload(game);
  EXPECT_EQ(game.manager()->levelNum, 2) << "the won level is not played again";
  game.Click("Boom2");
  game.Step();
  Reload(game);
  EXPECT_EQ(game.engine().Find("Level")->GetComponent<Level>()->boom2Num, 2)
      << "a used bomb does not come back";

  std::filesystem::remove(file);
  PlayToGameOver(game);  // the records are written, and with them what waited
  auto bytes = Storage::ReadFile(file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*DecodeRecordStream(*bytes), R"({"levelNum":2,"boomNum":5,"boom2Num":2,"volume":1.0})");
}

TEST(GameStatsTest, AGameWithoutAPieceIsNotCounted) {
  Game game;
  game.Step(10);
  Reload(game);
  EXPECT_FALSE(Storage::FileExists(StatsFileOf(game.dataDir())));
}

TEST(GameStatsTest, AnUnreadableRecordsFileIsKeptAsideAndTheGamePlaysOn) {
  Game game({.levelNum = 1});
  std::string path = StatsFileOf(game.dataDir());
  { std::ofstream(path) << "{\"bestScore\": 500, \"gamesPlayed\": \"several\"}"; }
  Reload(game);
  EXPECT_EQ(Storage::ReadFile(path + ".unreadable"),
            "{\"bestScore\": 500, \"gamesPlayed\": \"several\"}");
  EXPECT_EQ(GameStats::current->records().bestScore, 500) << "what could be read stays";
  bool told = false;
  for (const std::string& line : game.log().captured())
    told = told || line.find("gamesPlayed") != std::string::npos;
  EXPECT_TRUE(told);
  PlayToWin(game);
  PlayerRecords r = OnDisk(game);
  EXPECT_EQ(r.bestScore, 500);
  EXPECT_EQ(r.gamesPlayed, 1);
  EXPECT_FALSE(GameStats::current->summary()->newBestScore);
  // Only the figures that beat the kept records are marked.
  EXPECT_EQ(Label(game, "SummaryScoreBestValue"), "Best 500");
  EXPECT_FALSE(Shown(game, "SummaryScoreNew"));
  EXPECT_TRUE(Shown(game, "SummaryRowsNew"));
}

}  // namespace
}  // namespace cw
