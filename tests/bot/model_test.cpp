// The bot's model of the rules and its planner: a lock scores as the game does (the
// multipliers' drift and limits, the combo per row), the places a piece can reach include
// slides under an overhang and a turn of the hub into the next well, and the planner keeps out
// of a loss while there is another place.
#include <gtest/gtest.h>

#include "bot/planner.h"
#include "bot/simulation.h"

namespace cw::bot {
namespace {

const Shape& I() {
  return GameShapes()[0];
}
const Shape& O() {
  return GameShapes()[1];
}

// A well whose row 0 waits for an I piece in columns 1 to 4.
void ReadyRow(State& s, int plane) {
  s.wells[static_cast<size_t>(plane)][0] = 0b00001;
}

TEST(BotModelTest, ScoresRowsAsTheGameDoes) {
  // Single rows in the wells E, E, E, W without a piece between them that scores nothing.
  State s;
  s.pointsToGo = 1000;
  const int wells[] = {1, 1, 1, 3};
  const int points[] = {10, 16, 18, 52};
  for (int i = 0; i < 4; ++i) {
    ReadyRow(s, wells[i]);
    Outcome o = Lock(s, I(), wells[i], 1, 0);
    ASSERT_TRUE(o.possible);
    EXPECT_EQ(o.rows, 1);
    EXPECT_EQ(o.points, points[i]) << "row " << i;
    if (i == 2) {
      EXPECT_FLOAT_EQ(s.coefficients[1], 0.5f);
      EXPECT_NEAR(s.coefficients[2], 1.2f, 1e-5);
      EXPECT_NEAR(s.coefficients[3], 1.3f, 1e-5);
      EXPECT_NEAR(s.coefficients[4], 1.2f, 1e-5);
    }
  }
  EXPECT_NEAR(s.coefficients[1], 0.6f, 1e-5);
  EXPECT_NEAR(s.coefficients[2], 1.3f, 1e-5);
  EXPECT_NEAR(s.coefficients[3], 1.1f, 1e-5);
  EXPECT_NEAR(s.coefficients[4], 1.3f, 1e-5);
  EXPECT_EQ(s.combo, 5);
  EXPECT_EQ(s.pointsToGo, 1000 - 96);
  // A piece that scores nothing ends the combo.
  Lock(s, O(), 2, 0, 0);
  EXPECT_EQ(s.combo, 1);
}

TEST(BotModelTest, ALockAboveRowTenLosesAndTheTargetWins) {
  State s;
  for (int r = 0; r <= 9; ++r) s.wells[4][static_cast<size_t>(r)] = 0b01111;
  EXPECT_FALSE(Place(s, I(), 4, 0).lost) << "row 10 is still in";
  State t = s;
  EXPECT_TRUE(Place(t, O(), 4, 0).lost);
  State u;
  u.pointsToGo = 10;
  ReadyRow(u, 2);
  EXPECT_TRUE(Lock(u, I(), 2, 1, 0).won);
}

TEST(BotModelTest, ReachesPlacesUnderAnOverhangAndInTheNextWell) {
  State s;
  // Well W: columns 3 and 4 covered at row 2, with room under them.
  s.wells[3][2] = 0b11000;
  // Well E: a room under row 2 that nothing can enter from above.
  s.wells[1][0] = s.wells[1][1] = 0b00001;
  s.wells[1][2] = 0b11110;
  bool slidUnder = false, turnedIn = false;
  for (const Move& m : Moves(s, O())) {
    if (m.plane == 3 && m.column == 3 && m.row == 0) {
      slidUnder = true;
      EXPECT_EQ(m.slide, (std::vector<int8_t>{1, 1}));
      EXPECT_EQ(m.drop, 1);
      EXPECT_FALSE(m.turn);
    }
    // Resting on the floor of well S, the piece gets into E's room when a turn brings E
    // under it.
    if (m.plane == 1 && m.row == 0) {
      turnedIn = true;
      EXPECT_TRUE(m.turn);
      EXPECT_EQ(m.dropPlane, 2);
    }
  }
  EXPECT_TRUE(slidUnder);
  EXPECT_TRUE(turnedIn);
  EXPECT_EQ(NextPlane(4), 3);
  EXPECT_EQ(NextPlane(1), 4);
  EXPECT_EQ(Moves(s, O(), false).size(), 16u) << "four straight drops in each well";
}

TEST(BotModelTest, ShapesAreTheSameWhateverTheirBlocksOrder) {
  Shape a = Shape::Of({{5, 9}, {6, 9}, {5, 10}, {6, 10}});
  Shape b = Shape::Of({{1, 1}, {0, 0}, {1, 0}, {0, 1}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, O());
  EXPECT_EQ(a.width, 2);
  EXPECT_EQ(a.height, 2);
}

TEST(BotPlannerTest, TakesTheRowAndKeepsOutOfALoss) {
  Planner p;
  for (const Shape& s : GameShapes()) p.See(s);
  State s;
  ReadyRow(s, 3);
  Choice c = p.Choose(s, I(), O());
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.move.plane, 3);
  EXPECT_EQ(c.move.column, 1);

  State full;
  for (int plane = 1; plane <= 4; ++plane)
    for (int r = 0; r <= 9; ++r)
      full.wells[static_cast<size_t>(plane)][static_cast<size_t>(r)] = 0b01111;
  Choice none = p.Choose(full, O(), I());
  EXPECT_FALSE(none.found);
  EXPECT_TRUE(none.loses);
}

TEST(BotSimulationTest, TheBotWinsLevelsInItsModel) {
  Planner p;
  p.depth = 2;
  for (const Shape& s : GameShapes()) p.See(s);
  SimulationResult r = Simulate(p, 7, 400);
  EXPECT_EQ(r.pieces, 400);
  EXPECT_GE(r.levelsWon, 5);
}

}  // namespace
}  // namespace cw::bot
