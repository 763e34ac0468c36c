// Guide lines: one line per column of the falling piece from its lowest block there to the
// floor, the rounding of block positions, the lines around a lock and a removal, reused line
// objects, and the single Line that follows its start point.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;

constexpr double kFrame = 1.0 / 64;

enum Template { kI, kO, kT, kS, kZ, kJ, kL };

// A line as (column, top, column, bottom); every guide line lies in the plane z = 0.
using Segment = std::array<float, 4>;

Segment Down(float column, float row) {
  return {column, row, column, -0.5f};
}

class GuideLinesTest : public ::testing::Test {
 protected:
  LineParent& manager() { return *g.lines(); }

  // The lines of the current frame, checked against what is on show.
  std::vector<Segment> Lines() {
    std::vector<Segment> out;
    for (const Ref<LineRenderer>& ref : manager().lines()) {
      const LineRenderer* l = ref.Get();
      if (!l) {
        ADD_FAILURE() << "a line of this frame is gone";
        continue;
      }
      EXPECT_TRUE(l->gameObject().activeInHierarchy());
      EXPECT_EQ(l->points[0].z, 0);
      EXPECT_EQ(l->points[1].z, 0);
      out.push_back({l->points[0].x, l->points[0].y, l->points[1].x, l->points[1].y});
    }
    // Nothing else that looks like a guide line may be on show.
    int shown = 0;
    for (GameObject* o : g.engine().Objects())
      if (o->name() == "GuideLine" && o->activeInHierarchy() && !o->destroyPending()) ++shown;
    EXPECT_EQ(shown, static_cast<int>(out.size()));
    return out;
  }

  // Replaces the start points by hand-made ones at these world positions.
  void Points(std::initializer_list<Vec3> positions) {
    manager().startPoints.clear();
    for (Vec3 p : positions) {
      GameObject& o = g.engine().Create("Point");
      o.transform().localPosition = p;
      manager().startPoints.push_back(&o.transform());
    }
  }

  Game g;
};

// ---- Lines of the templates ---------------------------------------------------------------

struct ShapeLines {
  int index;
  const char* name;
  std::vector<Segment> lines;  // in the order the columns are first met
};

void PrintTo(const ShapeLines& c, std::ostream* os) {
  *os << c.name;
}

class ShapeLinesTest : public GuideLinesTest, public ::testing::WithParamInterface<ShapeLines> {};

TEST_P(ShapeLinesTest, OneLinePerColumnFromTheLowestBlockOfThatColumn) {
  g.spawner()->nextTetromino = GetParam().index;
  g.Step(2, 0);  // the piece starts; no game time passes, so it stays at row 15
  ASSERT_EQ(g.piece()->gameObject().name(), GetParam().name);
  EXPECT_EQ(Lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    GuideLines, ShapeLinesTest,
    ::testing::Values(ShapeLines{kI, "I", {Down(1, 15), Down(2, 15), Down(3, 15), Down(4, 15)}},
                      ShapeLines{kO, "O", {Down(2, 15), Down(3, 15)}},
                      // L: the block above column 3 comes first; the lower one of that column wins.
                      ShapeLines{kL, "L", {Down(3, 15), Down(1, 15), Down(2, 15)}},
                      // S and Z: a column whose lowest block is above the piece's lowest row.
                      ShapeLines{kS, "S", {Down(1, 15), Down(2, 15), Down(3, 16)}},
                      ShapeLines{kZ, "Z", {Down(1, 16), Down(2, 15), Down(3, 15)}}),
    test::CaseName());

// ---- Rounding, lowest block, removed blocks -----------------------------------------------

struct Rounding {
  const char* name;
  float x, y;
  float column, row;
};

void PrintTo(const Rounding& c, std::ostream* os) {
  *os << c.name << " (" << c.x << ", " << c.y << ")";
}

class RoundingTest : public GuideLinesTest, public ::testing::WithParamInterface<Rounding> {};

TEST_P(RoundingTest, BlockCountsForTheNearestColumnAndRowHalvesToEven) {
  const Rounding& c = GetParam();
  g.Step(2, 0);
  Points({{c.x, c.y, 0}});
  g.Step(1, 0);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(c.column, c.row)}));
}

INSTANTIATE_TEST_SUITE_P(GuideLines, RoundingTest,
                         ::testing::Values(Rounding{"HalvesDownToEven", 2.5f, 0.5f, 2, 0},
                                           Rounding{"HalvesUpToEven", 3.5f, 1.5f, 4, 2},
                                           Rounding{"NearestBelowAndAbove", 2.4f, 7.6f, 2, 8},
                                           Rounding{"JustPastTheMiddle", 0.6f, 10.05f, 1, 10}),
                         test::CaseName());

TEST_F(GuideLinesTest, LowestRowOfEachColumnInTheOrderColumnsAreFirstMet) {
  g.Step(2, 0);
  Points({{3, 6, 0}, {1, 4, 0}, {3, 2, 0}, {3, 5, 0}, {1, 4, 0}});
  g.Step(1, 0);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(3, 2), Down(1, 4)}));
}

TEST_F(GuideLinesTest, RemovedBlocksAreSkipped) {
  g.Step(2, 0);
  Points({{0, 3, 0}, {4, 8, 0}});
  g.engine().Destroy(manager().startPoints[0]->gameObject());
  g.Step(2, 0);  // the removal takes effect at the end of the first frame
  ASSERT_FALSE(manager().startPoints[0]);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(4, 8)}));
}

TEST_F(GuideLinesTest, EachFrameShowsExactlyItsOwnLines) {
  g.Step(2, 0);
  Points({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}});
  g.Step(1, 0);
  ASSERT_EQ(Lines().size(), 4u);
  Points({{4, 9, 0}});
  g.Step(1, 0);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(4, 9)}));
  Points({{2, 5, 0}, {0, 7, 0}, {1, 6, 0}});
  g.Step(1, 0);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(2, 5), Down(0, 7), Down(1, 6)}));
  Points({});
  g.Step(1, 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(GuideLinesTest, LinesFollowTheFallingPiece) {
  g.Step(2, kFrame);
  TetrisBlock* piece = g.piece();
  for (int i = 0; i < 200 && piece->transform().Position().y > 13.6f; ++i) g.Step(1, kFrame);
  g.Step(1, 0);  // a still frame: the lines are those of where the piece is seen now
  // Seen between rows 13 and 14, nearer to 14.
  float seen = piece->transform().Position().y;
  ASSERT_GT(seen, 13.5f);
  ASSERT_LT(seen, 14);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(1, 14), Down(2, 14), Down(3, 14), Down(4, 14)}));
}

// The lines that the falling piece's blocks give where they are now: one per column, from the
// lowest block of the column, in the order the columns are first met.
std::vector<Segment> LinesOf(const TetrisBlock& piece) {
  std::vector<Segment> out;
  for (const Transform* b : piece.transform().Children()) {
    float column = static_cast<float>(RoundToInt(b->Position().x));
    float row = static_cast<float>(RoundToInt(b->Position().y));
    auto it =
        std::find_if(out.begin(), out.end(), [&](const Segment& l) { return l[0] == column; });
    if (it == out.end())
      out.push_back(Down(column, row));
    else if (row < (*it)[1])
      (*it)[1] = row;
  }
  return out;
}

TEST_F(GuideLinesTest, EveryFrameShowsTheLinesOfWhereThePieceIsInThatFrame) {
  // Falling, gliding between rows, sliding both ways, dropping, turning onto blocks of the west
  // well and gliding up out of them: every frame's lines come from that frame's blocks.
  g.Blocks(kPlaneW, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}});
  g.Step(2, kFrame);
  Ref<TetrisBlock> piece = g.piece();
  const std::vector<std::vector<Key>> script = {
      {}, {}, {Key::Left}, {}, {Key::Right}, {Key::Right}, {}, {Key::Down}, {}, {}, {},
      {}, {}, {},          {}, {},           {},           {}, {},          {}, {}, {},
      {}, {}, {Key::Q},    {}, {},           {},           {}, {},          {}, {}};
  int checked = 0;
  for (size_t frame = 0; frame < script.size() + 200 && piece && piece->enabled; ++frame) {
    if (frame < script.size())
      for (Key k : script[frame]) g.Key(k);
    g.Step(1, kFrame);
    if (!piece->enabled) break;
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_EQ(Lines(), LinesOf(*piece));
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

// ---- Around a lock and a removal ----------------------------------------------------------

TEST_F(GuideLinesTest, NoLinesFromTheLockUntilTheNextPieceHasStarted) {
  g.spawner()->scriptedChoices = {kO};
  g.Step(2, kFrame);
  Ref<TetrisBlock> first = g.piece();
  // A quick swipe down: drop mode.
  g.TouchPhase(TouchPhase::Began, 540, 960);
  g.Step(1, kFrame);
  g.TouchPhase(TouchPhase::Moved, 540, 600);
  g.Step(1, kFrame);
  g.TouchPhase(TouchPhase::Ended, 540, 600);
  g.Step(1, kFrame);
  for (int i = 0; i < 300 && first->enabled; ++i) g.Step(1, kFrame);
  ASSERT_FALSE(first->enabled);
  EXPECT_TRUE(manager().startPoints.empty());

  int emptyFrames = 0;
  for (;;) {
    g.Step(1, kFrame);
    TetrisBlock* next = g.piece();
    if (next && next->started()) break;
    EXPECT_TRUE(Lines().empty());
    ++emptyFrames;
    ASSERT_LT(emptyFrames, 64);
  }
  EXPECT_GE(emptyFrames, 18);  // about 0.3 s
  // The frame in which the next piece starts already shows its lines.
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(2, 15), Down(3, 15)}));
}

TEST_F(GuideLinesTest, AfterARemovalTheNextPiecesLinesAreDrawnNormally) {
  g.spawner()->scriptedChoices = {kO};
  g.Step(2, kFrame);
  g.piece()->DestroySelf();
  g.Step(2, kFrame);
  EXPECT_EQ(manager().startPoints.size(), 4u);  // the removed blocks stay listed
  EXPECT_TRUE(Lines().empty());
  for (int i = 0; i < 64 && !(g.piece() && g.piece()->started()); ++i) g.Step(1, kFrame);
  ASSERT_NE(g.piece(), nullptr);
  EXPECT_EQ(Lines(), (std::vector<Segment>{Down(2, 15), Down(3, 15)}));
}

// ---- Line ----------------------------------------------------------------------------------

TEST(LineTest, RunsFromItsStartPointToTheFloorOfTheMiddleColumn) {
  Engine e;
  GameObject& start = e.Create("Start");
  start.transform().localPosition = {3, 7, 0};
  GameObject& o = e.Create("Line");
  auto& renderer = o.AddComponent<LineRenderer>();
  auto& line = o.AddComponent<Line>();
  line.startPoint = &start.transform();
  line.endPoint = {9, 9, 9};  // replaced at start
  e.Frame(kFrame, InputFrame{});
  EXPECT_EQ(renderer.points[0], (Vec3{3, 7, 0}));
  EXPECT_EQ(renderer.points[1], (Vec3{2, -0.5f, 0}));

  start.transform().localPosition = {1, 4, 0};
  e.Frame(kFrame, InputFrame{});
  EXPECT_EQ(renderer.points[0], (Vec3{1, 4, 0}));

  // Without a start point the line stays as it was.
  e.Destroy(start);
  e.Frame(kFrame, InputFrame{});
  e.Frame(kFrame, InputFrame{});
  EXPECT_EQ(renderer.points[0], (Vec3{1, 4, 0}));
  EXPECT_EQ(renderer.points[1], (Vec3{2, -0.5f, 0}));
}

}  // namespace
}  // namespace cw
