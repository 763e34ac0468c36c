// The well grids and the occupancy tests of the falling piece: the cell rule, the sideways test
// at the target and at the seen height, the fall test, the fit test of the lift, and which
// cells count as taken (a removed block does not, nor a block of another well).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_support.h"
#include "support/case_name.h"

namespace cw {
namespace {

using testing::Cell;
using testing::Cells;
using testing::Game;
using testing::Release;

TEST(CellRuleTest, RowStaysInTheUpperRowUntilWithinATenthOfTheLower) {
  struct Case {
    float v;
    int row;
  };
  // Whole rows and a hair off them; up to a tenth above a row (a single-precision 0.1 itself
  // included); more than a tenth above (a piece seen gliding down from 15 to 14 still counts as
  // in row 15); below row 0.
  const Case cases[] = {
      {10.0f, 10},   {9.99999f, 10}, {10.00001f, 10}, {10.05f, 10}, {10.09f, 10},
      {0.05f, 0},    {0.1f, 0},      {10.11f, 11},    {10.5f, 11},  {10.95f, 11},
      {14.375f, 15}, {-1.0f, -1},    {-0.95f, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CellRow(c.v), c.row) << "v = " << c.v;
}

TEST(CellRuleTest, ColumnIsTheNearestWholeColumnWithHalvesToEven) {
  struct Case {
    float x;
    int column;
  };
  const Case cases[] = {{2.4f, 2}, {2.6f, 3},   {2.5f, 2}, {3.5f, 4}, {1.5f, 2},
                        {4.5f, 4}, {-1.0f, -1}, {5.0f, 5}, {0.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(CellColumn(c.x), c.column) << "x = " << c.x;
}

// A block settled for a case: in which well, where, and what happens to it before the test.
struct Settled {
  int plane;
  Cell cell;
  bool removed = false;         // its object is removed again (the cell keeps a dead reference)
  bool ontoActiveCell = false;  // its object is moved to where that cell of the active well lies
};

void Settle(Game& game, const std::vector<Settled>& blocks) {
  for (const Settled& s : blocks) {
    game.Blocks(s.plane, {s.cell});
    Transform* b =
        TetrisBlock::GetGrid(
            s.plane)[static_cast<size_t>(s.cell.first)][static_cast<size_t>(s.cell.second)]
            .Get();
    ASSERT_NE(b, nullptr);
    if (s.ontoActiveCell)
      b->SetPosition({static_cast<float>(s.cell.first), static_cast<float>(s.cell.second), 0});
    if (s.removed) game.engine().Destroy(b->gameObject());
  }
}

bool IsNote(const std::string& path) {
  return path == "Music/Fa" || path == "Music/So" || path == "Music/La" || path == "Music/Xi" ||
         path == "Music/Do";
}

// ---- Sideways test ---------------------------------------------------------------------------

struct SidewaysCase {
  const char* name;
  std::vector<Settled> settled;
  std::vector<Key> keys;  // one per frame
  float targetX;          // the origin's column afterwards (it starts at 2: columns 1 to 4)
  std::vector<std::string> notes;
};

void PrintTo(const SidewaysCase& c, std::ostream* os) {
  *os << c.name;
}

class SidewaysTest : public ::testing::TestWithParam<SidewaysCase> {};

TEST_P(SidewaysTest, MovesOnlyIntoFreeColumnsOfTheActiveWell) {
  const SidewaysCase& c = GetParam();
  Game game;
  Settle(game, c.settled);
  TetrisBlock* piece = Release(game, 0.125);
  ASSERT_NE(piece, nullptr);
  game.Sounds();
  std::vector<std::string> notes;
  for (Key k : c.keys) {
    game.Key(k);
    game.Step(1, 0.125);
    for (const std::string& s : game.Sounds())
      if (IsNote(s)) notes.push_back(s);
  }
  EXPECT_EQ(piece->target().x, c.targetX);
  EXPECT_EQ(piece->target().y, 15) << "no row is due yet";
  EXPECT_EQ(notes, c.notes);
  // The seen column follows the target at once.
  EXPECT_EQ(piece->transform().Position().x, c.targetX);
}

INSTANTIATE_TEST_SUITE_P(
    Wells, SidewaysTest,
    ::testing::Values(
        SidewaysCase{"IntoColumnZero", {}, {Key::Left}, 1, {"Music/So"}},
        SidewaysCase{"PastColumnZero", {}, {Key::Left, Key::Left}, 1, {"Music/So"}},
        SidewaysCase{"PastColumnFour", {}, {Key::Right}, 2, {}},
        SidewaysCase{"IntoASettledBlock", {{kPlaneN, {0, 15}}}, {Key::Left}, 2, {}},
        SidewaysCase{"BesideABlockOneRowDown", {{kPlaneN, {0, 14}}}, {Key::Left}, 1, {"Music/So"}},
        SidewaysCase{"IntoARemovedBlock", {{kPlaneN, {0, 15}, true}}, {Key::Left}, 1, {"Music/So"}},
        // Blocks of the other wells, even when lying where the cell of the active well is.
        SidewaysCase{"IntoBlocksOfOtherWells",
                     {{kPlaneE, {0, 15}, false, true},
                      {kPlaneS, {0, 15}, false, true},
                      {kPlaneW, {0, 15}, false, true}},
                     {Key::Left},
                     1,
                     {"Music/So"}}),
    test::CaseName());

TEST(SidewaysTest, AGlidingPieceCountsAsInTheRowItIsLeaving) {
  // The shipped I at frames of 0.25 s: its first row falls at its second tick, and the seen
  // height takes two ticks to glide from 15 down to 14. A move is tested at the target row and
  // at the height seen at the previous tick, which counts as row 15 until within 0.1 of 14.
  Game game;
  game.Blocks(kPlaneN, {{0, 15}});
  TetrisBlock* piece = Release(game, 0.25);
  game.Step(2, 0.25);
  ASSERT_EQ(piece->target().y, 14);
  ASSERT_GT(piece->transform().Position().y, 14);

  std::vector<float> xs;
  for (int i = 0; i < 3; ++i) {
    game.Key(Key::Left);
    game.Step(1, 0.25);
    xs.push_back(piece->target().x);
  }
  // Refused while seen at 15 and at 14.375; allowed once the piece was seen at 14, although
  // the target row beside the block was free all along.
  EXPECT_EQ(xs, (std::vector<float>{2, 2, 1}));
}

// ---- Fall test -------------------------------------------------------------------------------

struct FallCase {
  const char* name;
  std::vector<Settled> settled;
  int landingRow;  // row of the I's origin when it lands
};

void PrintTo(const FallCase& c, std::ostream* os) {
  *os << c.name;
}

class FallTestTest : public ::testing::TestWithParam<FallCase> {};

TEST_P(FallTestTest, ThePieceLandsOnTheFloorOrOnATakenCell) {
  const FallCase& c = GetParam();
  Game game;
  Settle(game, c.settled);
  TetrisBlock* piece = Release(game, 1.0 / 64);
  game.Key(Key::Down);
  ASSERT_GT(testing::StepUntil(game, 1.0 / 64, [&] { return piece->landed(kPlaneN); }), 0);
  EXPECT_EQ(piece->target().y, static_cast<float>(c.landingRow));
  EXPECT_EQ(piece->transform().Position().y, static_cast<float>(c.landingRow));
}

INSTANTIATE_TEST_SUITE_P(
    Wells, FallTestTest,
    ::testing::Values(FallCase{"OnTheFloor", {}, 0},
                      FallCase{"OnASettledBlock", {{kPlaneN, {3, 5}}}, 6},
                      FallCase{"ThroughARemovedBlock", {{kPlaneN, {3, 5}, true}}, 0},
                      FallCase{"ThroughBlocksOfOtherWells",
                               {{kPlaneS, {3, 5}, false, true}, {kPlaneW, {3, 0}, false, true}},
                               0}),
    test::CaseName());

// ---- Fit test (the lift after a hub turn) ------------------------------------------------------

struct FitCase {
  const char* name;
  std::vector<Settled> settled;
  float targetY;  // of the I after the turn from N to W with the key Q
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, ThePieceRisesUntilItFitsTheWellBroughtUnderIt) {
  const FitCase& c = GetParam();
  Game game;
  Settle(game, c.settled);
  TetrisBlock* piece = Release(game, 1.0 / 64);
  game.Key(Key::Q);
  game.Step(1, 1.0 / 64);
  ASSERT_EQ(game.spawner()->plane, kPlaneW);
  EXPECT_EQ(piece->target().y, c.targetY);
  EXPECT_EQ(piece->target().x, 2) << "the column stays";
  bool lifted = c.targetY != 15;
  EXPECT_EQ(piece->speed, lifted ? 50.0f : 2.5f);
  EXPECT_EQ(piece->fallTime, lifted ? 0.02f : 0.4f);
}

INSTANTIATE_TEST_SUITE_P(
    Wells, FitTest,
    ::testing::Values(
        FitCase{"AlreadyFits", {}, 15}, FitCase{"OneRow", {{kPlaneW, {2, 15}}}, 16},
        FitCase{"RowByRow", {{kPlaneW, {1, 15}}, {kPlaneW, {4, 16}}}, 17},
        // No range is checked: a cell above the top row counts as free, so the lift ends.
        FitCase{"AboveTheTopRow",
                {{kPlaneW, {3, 15}},
                 {kPlaneW, {3, 16}},
                 {kPlaneW, {3, 17}},
                 {kPlaneW, {3, 18}},
                 {kPlaneW, {3, 19}}},
                20},
        FitCase{"BlocksOfTheOldWellIgnored", {{kPlaneN, {2, 15}}}, 15},
        FitCase{"RemovedBlockIgnored", {{kPlaneW, {2, 15}, true}}, 15}),
    test::CaseName());

TEST(FitTest, APieceLiftedAboveTheTopRowCannotMoveSideways) {
  // Lifted clear of a full column 4 of the west well, the I stands in row 20, outside the grid;
  // the sideways test checks the row range too, and fails there, although the row it was last
  // seen in is free one column to the left.
  Game game;
  Settle(game, {{kPlaneW, {4, 15}},
                {kPlaneW, {4, 16}},
                {kPlaneW, {4, 17}},
                {kPlaneW, {4, 18}},
                {kPlaneW, {4, 19}}});
  TetrisBlock* piece = Release(game, 1.0 / 64);
  game.Key(Key::Q);
  game.Step(1, 1.0 / 64);
  ASSERT_EQ(piece->target().y, 20);
  game.Key(Key::Left);
  game.Step(1, 1.0 / 64);
  EXPECT_EQ(piece->target().x, 2);
}

// ---- The grids outlive the scene ---------------------------------------------------------------

TEST(WellGridTest, SettledBlocksReadEmptyOnceTheGameSceneIsLoadedAgain) {
  Game game;
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {4, 3}});
  game.Blocks(kPlaneS, {{2, 2}});
  game.Step();
  ASSERT_EQ(game.Well(kPlaneN).size(), 3u);
  game.engine().LoadScene(kGameScene);
  game.Step();
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    EXPECT_TRUE(game.Well(plane).empty()) << "plane " << plane;
  // The new first piece falls through the old cells down to the floor.
  ASSERT_TRUE(game.StepUntilPiece());
  TetrisBlock* piece = game.piece();
  game.Key(Key::Down);
  ASSERT_GT(testing::StepUntil(game, 1.0 / 64, [&] { return piece->landed(kPlaneN); }), 0);
  EXPECT_EQ(piece->target().y, 0);
}

}  // namespace
}  // namespace cw
