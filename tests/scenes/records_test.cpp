// The Records panel: the records of stats.json on the start scene, the records with the game so
// far over the pause panel; Back, Enter or Escape close it and leave what lies beneath as it was.
#include "scenes/records.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "flow/game_manager.h"
#include "flow/scene_ids.h"
#include "save/stats_file.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

std::string Shown(RecordsPanel& panel, int row) {
  Text* t = panel.values[row].Get();
  return t ? t->text : "";
}

// Records pressed on the start scene: the panel once it has grown in, or null when none shows.
RecordsPanel* OpenFromTheStartScene(testing::Game& game) {
  game.Step(5);
  game.Click("Records");
  game.Step(20);
  auto* panel = game.engine().FindComponent<RecordsPanel>();
  return panel && panel->shown() ? panel : nullptr;
}

TEST(RecordsPanelTest, TheStartSceneShowsTheRecordsFileAndEscapeClosesIt) {
  testing::Game game(testing::GameOptions{.scene = kStartScene});
  PlayerRecords r{.gamesPlayed = 1234567,
                  .levelsWon = 12,
                  .piecesPlaced = 2210,
                  .rowsCleared = 904,
                  .bombsUsed = 6,
                  .bestLevel = 13,
                  .bestScore = 640,
                  .bestRows = 31,
                  .bestCombo = 11};
  std::string error;
  ASSERT_TRUE(WriteRecordsFile(game.storage(), r, &error)) << error;
  RecordsPanel* panel = OpenFromTheStartScene(game);
  ASSERT_NE(panel, nullptr) << "the panel is shown";
  const char* want[] = {"1,234,567", "12", "2,210", "904", "6", "13", "640", "31", "11"};
  for (int i = 0; i < RecordsPanel::kRows; ++i) EXPECT_EQ(Shown(*panel, i), want[i]) << i;
  game.Key(Key::Escape);
  game.Step(20);
  EXPECT_FALSE(panel->shown());
  EXPECT_EQ(game.engine().activeScene(), kStartScene);
}

// Records that could not be written yet are newer than the file: the start scene shows them.
TEST(RecordsPanelTest, RecordsThatCouldNotBeWrittenYetAreTheOnesShown) {
  testing::Game game(testing::GameOptions{.scene = kStartScene});
  const std::string file = StatsFileOf(game.dataDir());
  std::filesystem::create_directories(file);  // a rename onto it fails
  std::string error;
  ASSERT_FALSE(WriteRecordsFile(game.storage(), PlayerRecords{.gamesPlayed = 4}, &error));
  RecordsPanel* panel = OpenFromTheStartScene(game);
  ASSERT_NE(panel, nullptr) << "the panel is shown";
  EXPECT_EQ(Shown(*panel, 0), "4");
}

TEST(RecordsPanelTest, OverThePausePanelItShowsTheGameSoFarAndBackLeavesThePausePanel) {
  testing::Game game;
  ASSERT_TRUE(game.StepUntilPiece());
  game.Key(Key::Down);
  game.Step(90);  // the first piece locks
  game.Click("Pause");
  game.Step(20);
  game.Click("Records");
  game.Step(20);
  auto* panel = game.engine().FindComponent<RecordsPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->shown());
  EXPECT_EQ(Shown(*panel, 0), "1") << "this game counts already";
  EXPECT_EQ(Shown(*panel, 2), "1") << "its piece";
  EXPECT_EQ(Shown(*panel, 5), "2") << "the level it plays";
  game.Key(Key::Escape);  // the panel's way back, not Resume
  game.Step(20);
  EXPECT_FALSE(panel->shown());
  GameManager* gm = game.manager();
  EXPECT_TRUE(gm->gamePause);
  EXPECT_TRUE(gm->gamePauseObj->activeSelf());
  game.Click("Records");
  game.Step(20);
  game.Click("CloseRecords");
  game.Step(20);
  EXPECT_FALSE(panel->shown());
  EXPECT_TRUE(gm->gamePauseObj->activeSelf());
}

TEST(RecordsPanelTest, CountsAreWrittenInGroupsOfThree) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {{0, "0"},        {7, "7"},          {999, "999"},
               {1000, "1,000"}, {65536, "65,536"}, {1234567, "1,234,567"},
               {-5, "0"}};
  for (const auto& c : cases) EXPECT_EQ(RecordsPanel::Format(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace cw
