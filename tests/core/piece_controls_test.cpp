// The falling piece's controls: sideways drags with their thresholds and notes, refused moves,
// drop mode, the spin reaction and the lift after a hub turn, how one quick touch drives both
// the piece and the hub, touches on the HUD, the pause flag, and the mouse.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;

// Frames of a binary-exact length keep the game clock exact.
constexpr double kFrame = 1.0 / 64;
// The 1080 x 1920 screen of the fixture: W div 13 = 83, H div 13 = 147, H div 12 = 160.
constexpr float kW13 = 83, kH13 = 147, kH12 = 160;
// A point well inside the game area, away from every HUD element.
constexpr float kX = 540, kY = 960;

enum Template { kI, kO, kT, kS, kZ, kJ, kL };

constexpr const char* kSpinSound = "Music/XuanZhuan";

int Count(const std::vector<std::string>& sounds, const std::string& path) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), path));
}

// A game whose first piece, the I at columns 1-4, has started to fall; the O waits as the
// preview. Most cases use the O (columns 2-3), which can move both ways.
class PieceControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g.spawner()->scriptedChoices = {kO, kO, kO};
    g.Step(2, kFrame);
    ASSERT_NE(g.piece(), nullptr);
    ASSERT_TRUE(g.piece()->started());
    g.Sounds();
  }

  // Removes the falling I and waits until the O falls in its place.
  void UseO() {
    g.piece()->DestroySelf();
    for (int i = 0; i < 64 && !g.piece(); ++i) g.Step(1, kFrame);
    ASSERT_NE(g.piece(), nullptr);
    ASSERT_EQ(g.piece()->gameObject().name(), "O");
    g.Step(1, kFrame);  // its start
    g.Sounds();
  }

  void Touch(cw::TouchPhase phase, float x, float y, double dt = kFrame) {
    g.TouchPhase(phase, x, y);
    g.Step(1, dt);
  }
  // A touch that goes down at the centre and moves by (dx, dy); it stays down.
  void Drag(float dx, float dy) {
    Touch(TouchPhase::Began, kX, kY);
    ASSERT_FALSE(g.engine().input().IsPointerOverUI(0));
    Touch(TouchPhase::Moved, kX + dx, kY + dy);
  }
  // A quick touch: down, one move by (dx, dy), up; three frames of 1/64 s.
  void QuickSwipe(float dx, float dy) {
    Drag(dx, dy);
    Touch(TouchPhase::Ended, kX + dx, kY + dy);
  }

  TetrisBlock& piece() { return *g.piece(); }
  float targetX() { return g.piece()->target().x; }
  bool InDropMode() { return piece().speed == 40; }
  int plane() { return g.spawner()->plane; }

  Game g;
};

// ---- Sideways drags ------------------------------------------------------------------------

struct DragCase {
  const char* name;
  float dx, dy;
  int columns;       // how far the piece moves
  const char* note;  // the note of the new column, or null
  bool drop;         // whether the drag switches on drop mode
};

void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.name;
}

class DragTest : public PieceControlsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, MovesOrDropsByTheThresholds) {
  const DragCase& c = GetParam();
  UseO();
  ASSERT_EQ(targetX(), 2);
  Drag(c.dx, c.dy);
  EXPECT_EQ(targetX(), 2.0f + static_cast<float>(c.columns));
  std::vector<std::string> expected;
  if (c.note) expected.push_back(c.note);
  EXPECT_EQ(g.Sounds(), expected);
  EXPECT_EQ(InDropMode(), c.drop);
}

INSTANTIATE_TEST_SUITE_P(
    PieceControls, DragTest,
    ::testing::Values(
        DragCase{"RightByExactlyTheThreshold", kW13, 0, 0, nullptr, false},
        DragCase{"RightByOnePixelMore", kW13 + 1, 0, +1, "Music/Xi", false},
        DragCase{"LeftByExactlyTheThreshold", -kW13, 0, 0, nullptr, false},
        DragCase{"LeftByOnePixelMore", -kW13 - 1, 0, -1, "Music/So", false},
        // However far a drag goes in one frame, it moves one column.
        DragCase{"FarLeftInOneFrame", -3 * kW13 - 10, 0, -1, "Music/So", false},
        // More sideways than down: a move, and no drop although dy is past its threshold.
        DragCase{"MostlySidewaysAndFarDown", kH13 + 10, -kH13 - 1, +1, "Music/Xi", false},
        // |dx| == |dy| counts as vertical.
        DragCase{"DiagonalUp", 100, 100, 0, nullptr, false},
        DragCase{"DiagonalDown", kH13 + 1, -(kH13 + 1), 0, nullptr, true},
        DragCase{"DownByExactlyTheThreshold", 0, -kH13, 0, nullptr, false},
        DragCase{"DownByOnePixelMore", 0, -kH13 - 1, 0, nullptr, true},
        DragCase{"Up", 0, 500, 0, nullptr, false}),
    test::CaseName());

TEST_F(PieceControlsTest, LongDragMovesOneColumnPerThresholdWithTheNoteOfEachColumn) {
  UseO();
  Touch(TouchPhase::Began, kX, kY);
  // 2.5 x (W div 13) to the left in steps of 4 pixels.
  for (float dx = 4; dx <= 2.5f * kW13 + 1; dx += 4) Touch(TouchPhase::Moved, kX - dx, kY);
  EXPECT_EQ(targetX(), 0);
  EXPECT_EQ(g.Sounds(), (std::vector<std::string>{"Music/So", "Music/Fa"}));
}

// A piece of one block can reach every column of the well.
Prefab OneBlockTemplate() {
  return Prefab{"Dot", [](Engine& e) -> GameObject& {
                  GameObject& piece = e.Create("Dot");
                  auto& tb = piece.AddComponent<TetrisBlock>();
                  tb.fallTime = 0.4f;
                  tb.lockDelay = 0.5f;
                  MakeBlock(e, &piece.transform(), {0, 0, 0}, Color{});
                  return piece;
                }};
}

TEST(PieceNotesTest, EveryColumnHasItsNote) {
  Game g;
  g.spawner()->tetrominoes = {OneBlockTemplate()};
  g.Step(2, kFrame);
  ASSERT_EQ(g.piece()->gameObject().name(), "Dot");
  g.Sounds();
  auto drag = [&](float dx, int frames) {
    g.TouchPhase(TouchPhase::Began, kX, kY);
    g.Step(1, kFrame);
    for (int i = 1; i <= frames; ++i) {
      g.TouchPhase(TouchPhase::Moved, kX + dx * static_cast<float>(i), kY);
      g.Step(1, kFrame);
    }
  };
  drag(-(kW13 + 1), 3);  // two columns to the wall, then refused
  EXPECT_EQ(g.piece()->target().x, 0);
  drag(kW13 + 1, 5);  // four columns to the other wall, then refused
  EXPECT_EQ(g.piece()->target().x, 4);
  EXPECT_EQ(g.Sounds(), (std::vector<std::string>{"Music/So", "Music/Fa", "Music/So", "Music/La",
                                                  "Music/Xi", "Music/Do"}));
}

TEST_F(PieceControlsTest, NotesGoWithTheEffectFactorTwoAndTheSavedVolume) {
  UseO();
  Drag(kW13 + 1, 0);
  auto requests = g.SoundRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "Music/Xi");
  EXPECT_EQ(requests[0].volume, g.level()->volume);
  EXPECT_EQ(requests[0].fixVolume, 2);
}

TEST_F(PieceControlsTest, MovesOutOfTheWellAreRefusedSilently) {
  // The I reaches column 4 from the start.
  Drag(kW13 + 1, 0);
  EXPECT_EQ(targetX(), 2);
  EXPECT_TRUE(g.Sounds().empty());

  UseO();
  Drag(-kW13 - 1, 0);
  Drag(-kW13 - 1, 0);
  ASSERT_EQ(targetX(), 0);  // the O now stands in columns 0 and 1
  g.Sounds();
  Drag(-kW13 - 1, 0);
  EXPECT_EQ(targetX(), 0);
  EXPECT_TRUE(g.Sounds().empty());
}

TEST_F(PieceControlsTest, RefusedMoveIsTriedAgainWhileTheDragIsHeld) {
  UseO();
  for (int r = 5; r <= 16; ++r) g.Blocks(kPlaneN, {{4, r}});
  Drag(kW13 + 1, 0);
  ASSERT_EQ(targetX(), 2);
  Touch(TouchPhase::Moved, kX + kW13 + 1, kY);
  ASSERT_EQ(targetX(), 2);
  // The wall goes; the drag has not come back, so the next frame of it moves the piece.
  TetrisBlock::ClearWell(kPlaneN);
  Touch(TouchPhase::Moved, kX + kW13 + 1, kY);
  EXPECT_EQ(targetX(), 3);
  EXPECT_EQ(g.Sounds(), (std::vector<std::string>{"Music/Xi"}));
}

TEST_F(PieceControlsTest, PieceGlidingPastASettledBlockCannotSlideIntoIt) {
  // The I (row 15) glides down toward row 14; a block at column 0, row 15 is beside the row
  // it is seen in, while its target row beside it, 14, is free.
  g.Blocks(kPlaneN, {{0, 15}});
  for (int i = 0; i < 64 && piece().target().y == 15; ++i) g.Step(1, kFrame);
  ASSERT_EQ(piece().target().y, 14);
  // Freeze the clock while the piece is still seen high above its target.
  g.Step(1, 0);
  ASSERT_GT(piece().transform().Position().y, 14.5f);
  Touch(TouchPhase::Began, kX, kY, 0);
  Touch(TouchPhase::Moved, kX - kW13 - 1, kY, 0);
  EXPECT_EQ(targetX(), 2);
  EXPECT_TRUE(g.Sounds().empty());
  // Once it is seen in row 14 the same drag goes through.
  for (int i = 0; i < 64 && piece().transform().Position().y > 14; ++i) g.Step(1, kFrame);
  ASSERT_EQ(piece().target().y, 14);
  g.Step(1, 0);
  Touch(TouchPhase::Moved, kX - kW13 - 1, kY, 0);
  EXPECT_EQ(targetX(), 1);
  EXPECT_EQ(g.Sounds(), (std::vector<std::string>{"Music/So"}));
}

// ---- Drop mode -----------------------------------------------------------------------------

TEST_F(PieceControlsTest, DownwardDragSwitchesToDropModeWithTrails) {
  for (Transform* b : piece().transform().Children())
    ASSERT_FALSE(b->gameObject().GetComponent<TrailRenderer>()->enabled);
  Drag(0, -kH13 - 1);
  EXPECT_EQ(piece().lockDelay, 0.8f);
  EXPECT_EQ(piece().speed, 40);
  EXPECT_EQ(piece().fallTime, 0.025f);
  for (Transform* b : piece().transform().Children())
    EXPECT_TRUE(b->gameObject().GetComponent<TrailRenderer>()->enabled);
}

// ---- One quick touch: the piece's spin reaction and the hub's turn -----------------------

struct QuickTouchCase {
  const char* name;
  float dx, dy;
  bool spinReaction;  // the piece plays the turn sound
  bool hubTurns;
  int columns;
  bool drop;
};

void PrintTo(const QuickTouchCase& c, std::ostream* os) {
  *os << c.name;
}

class QuickTouchTest : public PieceControlsTest,
                       public ::testing::WithParamInterface<QuickTouchCase> {};

TEST_P(QuickTouchTest, DrivesPieceAndHubByTheirOwnThresholds) {
  const QuickTouchCase& c = GetParam();
  UseO();
  QuickSwipe(c.dx, c.dy);
  auto sounds = g.Sounds();
  EXPECT_EQ(Count(sounds, kSpinSound), c.spinReaction ? 1 : 0);
  EXPECT_EQ(plane(), c.hubTurns ? kPlaneW : kPlaneN);
  EXPECT_EQ(targetX(), 2.0f + static_cast<float>(c.columns));
  EXPECT_EQ(InDropMode(), c.drop);
}

INSTANTIATE_TEST_SUITE_P(
    PieceControls, QuickTouchTest,
    ::testing::Values(
        QuickTouchCase{"Still", 0, 0, true, true, 0, false},
        QuickTouchCase{"Up", 0, 400, true, true, 0, false},
        QuickTouchCase{"DownByThePieceThreshold", 0, -kH13, true, true, 0, false},
        QuickTouchCase{"DownPastThePieceThreshold", 0, -kH13 - 1, false, true, 0, true},
        QuickTouchCase{"DownByTheHubThreshold", 0, -kH12, false, true, 0, true},
        QuickTouchCase{"DownPastTheHubThreshold", 0, -kH12 - 1, false, false, 0, true},
        // |dx| == |dy| is no sideways swipe for either.
        QuickTouchCase{"DiagonalUp", 100, 100, true, true, 0, false},
        QuickTouchCase{"DiagonalDown", kH13 + 1, -kH13 - 1, false, true, 0, true},
        // W div 12 = 90: a sideways swipe up to it still lets the hub turn.
        QuickTouchCase{"SidewaysByTheHubThreshold", 90, 0, true, true, +1, false},
        QuickTouchCase{"SidewaysPastTheHubThreshold", 91, 0, true, false, +1, false},
        QuickTouchCase{"LeftPastTheHubThreshold", -91, 0, true, false, -1, false}),
    test::CaseName());

struct TapLength {
  const char* name;
  double seconds;
  bool spins;
};

void PrintTo(const TapLength& c, std::ostream* os) {
  *os << c.name << " (" << c.seconds << " s)";
}

class TapLengthTest : public ::testing::TestWithParam<TapLength> {};

TEST_P(TapLengthTest, TapsShorterThanAFifthOfASecondSpin) {
  // Frames of no game time keep the clock at 0, so the tap lasts exactly the end frame's time.
  Game g;
  g.Step(2, 0);
  ASSERT_NE(g.piece(), nullptr);
  g.Sounds();
  g.TouchPhase(TouchPhase::Began, kX, kY);
  g.Step(1, 0);
  float began = g.engine().time().time();
  g.TouchPhase(TouchPhase::Ended, kX, kY);
  g.Step(1, GetParam().seconds);
  ASSERT_EQ(g.engine().time().time() - began, static_cast<float>(GetParam().seconds));
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), GetParam().spins ? 1 : 0);
  EXPECT_EQ(g.spawner()->plane, GetParam().spins ? kPlaneW : kPlaneN);
}

INSTANTIATE_TEST_SUITE_P(PieceControls, TapLengthTest,
                         ::testing::Values(TapLength{"JustUnderAFifth", 0.19, true},
                                           TapLength{"AFifthExactly", 0.2, false}),
                         test::CaseName());

TEST_F(PieceControlsTest, EveryTouchStartsWithoutMovement) {
  // A quick swipe down gives no spin reaction; a plain tap after it, without any move, does.
  QuickSwipe(0, -kH12 - 50);
  ASSERT_EQ(Count(g.Sounds(), kSpinSound), 0);
  ASSERT_EQ(plane(), kPlaneN);
  Touch(TouchPhase::Began, kX, kY);
  Touch(TouchPhase::Ended, kX, kY);
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), 1);
  EXPECT_EQ(plane(), kPlaneW);
}

TEST_F(PieceControlsTest, WhereATouchEndsIsNotLookedAt) {
  // The movement is that of the last move; the finger lifts far below and to the side.
  Touch(TouchPhase::Began, kX, kY);
  Touch(TouchPhase::Moved, kX + 10, kY - 10);
  Touch(TouchPhase::Ended, kX + 400, kY - 600);
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), 1);
  EXPECT_EQ(plane(), kPlaneW);
  EXPECT_EQ(targetX(), 2);
  EXPECT_FALSE(InDropMode());
}

// A touch that the system cancels (a notification shade, an incoming call) is no tap: neither
// the piece nor the hub acts on it, however quick it was.
TEST_F(PieceControlsTest, CancelledTouchIsNoTapForThePieceOrTheHub) {
  Touch(TouchPhase::Began, kX, kY);
  Touch(TouchPhase::Canceled, kX, kY);
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), 0);
  EXPECT_EQ(plane(), kPlaneN);
  EXPECT_FALSE(g.spawner()->isSpinning);
  // The next tap is a tap again.
  Touch(TouchPhase::Began, kX, kY);
  Touch(TouchPhase::Ended, kX, kY);
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), 1);
  EXPECT_EQ(plane(), kPlaneW);
}

TEST_F(PieceControlsTest, QWhileTheHubTurnsGivesTheSpinReactionButNoSecondTurn) {
  g.Key(Key::Q);
  g.Step(1, kFrame);
  ASSERT_EQ(plane(), kPlaneW);
  ASSERT_TRUE(g.spawner()->isSpinning);
  g.Key(Key::Q);
  g.Step(1, kFrame);
  EXPECT_EQ(plane(), kPlaneW);
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), 2);
  // The piece fits the empty well, so the lift changes nothing.
  EXPECT_EQ(piece().target().y, 15);
  EXPECT_EQ(piece().speed, 2.5f);
}

TEST_F(PieceControlsTest, TurnOntoSettledBlocksLiftsThePieceUntilItFits) {
  // The I lies in columns 1-4 of row 15; in the well W, which the next turn brings under it,
  // column 2 of row 15 and column 3 of row 16 are taken.
  g.Blocks(kPlaneW, {{2, 15}, {3, 16}});
  piece().isLockingW = true;
  piece().isLockingN = true;
  g.Key(Key::Q);
  g.Step(1, kFrame);
  ASSERT_EQ(plane(), kPlaneW);
  EXPECT_EQ(piece().target().y, 17);
  EXPECT_EQ(piece().target().x, 2);
  EXPECT_FALSE(piece().isLockingW);
  EXPECT_TRUE(piece().isLockingN);  // only the landed flag of the well it was lifted in
  EXPECT_EQ(piece().speed, 50);
  EXPECT_EQ(piece().fallTime, 0.02f);
  EXPECT_EQ(Count(g.Sounds(), kSpinSound), 1);
  // It glides up rather than jumping, and comes to rest on the blocks.
  float seen = piece().transform().Position().y;
  EXPECT_GT(seen, 15);
  EXPECT_LT(seen, 17);
  g.Step(16, kFrame);
  EXPECT_EQ(piece().transform().Position().y, 17);
  EXPECT_TRUE(piece().landed(kPlaneW));
}

// ---- Touches on the HUD ------------------------------------------------------------------

TEST_F(PieceControlsTest, TouchOnThePauseButtonIsIgnored) {
  UseO();
  // The Pause button: 150 px square, centred 135 px from the right and bottom edges.
  const float left = 1080 - 135 - 74, right = 1080 - 135 + 74;
  const float top = 135 + 74, bottom = 135 - 74;
  Touch(TouchPhase::Began, left, top);
  ASSERT_TRUE(g.engine().input().IsPointerOverUI(0));
  Touch(TouchPhase::Moved, right, top);  // sideways, past W div 13
  ASSERT_TRUE(g.engine().input().IsPointerOverUI(0));
  Touch(TouchPhase::Moved, right, bottom);  // down, past H div 13
  ASSERT_TRUE(g.engine().input().IsPointerOverUI(0));
  Touch(TouchPhase::Canceled, right, bottom);  // quick, and no click
  ASSERT_TRUE(g.engine().input().IsPointerOverUI(0));
  ASSERT_FALSE(g.manager()->gamePause);
  EXPECT_EQ(targetX(), 2);
  EXPECT_FALSE(InDropMode());
  EXPECT_TRUE(g.Sounds().empty());
  EXPECT_EQ(plane(), kPlaneN);
}

// ---- The pause flag ----------------------------------------------------------------------

TEST_F(PieceControlsTest, WhilePausedDragsTapsAndQDoNothingToThePiece) {
  UseO();
  g.manager()->gamePause = true;
  Drag(kW13 + 1, 0);
  Drag(-kW13 - 1, 0);
  EXPECT_EQ(targetX(), 2);
  QuickSwipe(0, 0);
  g.Key(Key::Q);
  g.Step(1, kFrame);
  EXPECT_TRUE(g.Sounds().empty());
  EXPECT_EQ(piece().speed, 2.5f);
}

TEST_F(PieceControlsTest, WhilePausedADownwardDragOnlySwitchesTheTrailsOn) {
  g.manager()->gamePause = true;
  Drag(0, -kH13 - 1);
  EXPECT_EQ(piece().lockDelay, 0.5f);
  EXPECT_EQ(piece().speed, 2.5f);
  EXPECT_EQ(piece().fallTime, 0.4f);
  for (Transform* b : piece().transform().Children())
    EXPECT_TRUE(b->gameObject().GetComponent<TrailRenderer>()->enabled);
}

// ---- The mouse -----------------------------------------------------------------------------

void Mouse(Game& g, bool down, bool held, bool up, float x, float y) {
  g.next().mouse = MouseState{.down = down, .held = held, .up = up, .position = {x, y}};
  g.Step(1, kFrame);
}

TEST_F(PieceControlsTest, MouseClickDoesNothing) {
  UseO();
  Mouse(g, true, true, false, kX, kY);
  Mouse(g, false, true, false, kX, kY);
  Mouse(g, false, false, true, kX, kY);
  EXPECT_EQ(targetX(), 2);
  EXPECT_FALSE(InDropMode());
  EXPECT_TRUE(g.Sounds().empty());
  EXPECT_EQ(plane(), kPlaneN);
}

TEST_F(PieceControlsTest, MouseDragsMoveAndDropThePiece) {
  UseO();
  Mouse(g, true, true, false, kX, kY);
  Mouse(g, false, true, false, kX + kW13 + 1, kY);
  EXPECT_EQ(targetX(), 3);
  // Measured from where the move left the start point.
  Mouse(g, false, true, false, kX + kW13 + 1, kY - kH13 - 1);
  EXPECT_TRUE(InDropMode());
  Mouse(g, false, false, true, kX + kW13 + 1, kY - kH13 - 1);
  EXPECT_EQ(g.Sounds(), (std::vector<std::string>{"Music/Xi"}));
  EXPECT_EQ(plane(), kPlaneN);  // the hub reads no mouse
}

}  // namespace
}  // namespace cw
