// The hub turn: the cycle of wells with their indicators and settled blocks, the direction
// and length of a turn, inputs during a turn, pauses, and which touches count as taps.
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;

constexpr double kFrame = 1.0 / 64;
constexpr int kTurnFrames = 10;  // 10/64 s covers the 0.15 s turn
constexpr float kX = 540, kY = 960;

class HubRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g.Step(2, kFrame);
    ASSERT_NE(g.piece(), nullptr);
  }

  SpawnTetromino& spawner() { return *g.spawner(); }
  int plane() { return spawner().plane; }
  bool spinning() { return spawner().isSpinning; }
  // Where the hub has carried the world +x direction, and that as an angle in [0, 360).
  Vec3 HubX() { return g.hub()->transform().Rotation() * Vec3{1, 0, 0}; }
  double HubAngle() {
    Vec3 x = HubX();
    double a = std::atan2(x.y, x.x) * 180 / std::numbers::pi;
    return a < -1e-3 ? a + 360 : a;
  }
  std::vector<int> ShownIndicators() {
    std::vector<int> out;
    for (int p = kPlaneE; p <= kPlaneN; ++p)
      if (spawner().CenterLine(p)->gameObject().activeSelf()) out.push_back(p);
    return out;
  }
  void Touch(cw::TouchPhase phase, float x = kX, float y = kY, int finger = 0) {
    g.TouchPhase(phase, x, y, finger);
    g.Step(1, kFrame);
  }
  void Tap() {
    Touch(TouchPhase::Began);
    ASSERT_FALSE(g.engine().input().IsPointerOverUI(0));
    Touch(TouchPhase::Ended);
  }
  void Q() {
    g.Key(Key::Q);
    g.Step(1, kFrame);
  }

  Game g;
};

void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(HubRotationTest, FourTurnsGoRoundTheWellsAndBack) {
  // One settled block per well, in its cell [1, 2].
  for (int p = kPlaneE; p <= kPlaneN; ++p) g.Blocks(p, {{1, 2}});
  auto block = [](int p) { return TetrisBlock::GetGrid(p)[1][2].Get(); };
  ASSERT_EQ(plane(), kPlaneN);
  ASSERT_EQ(ShownIndicators(), (std::vector<int>{kPlaneN}));
  ExpectNear(block(kPlaneN)->Position(), {1, 2, 0});

  const int cycle[] = {kPlaneW, kPlaneS, kPlaneE, kPlaneN};
  for (int turn = 1; turn <= 4; ++turn) {
    SCOPED_TRACE(turn);
    Q();
    // The plane and the indicators change at once; the hub takes 0.15 s.
    EXPECT_EQ(plane(), cycle[turn - 1]);
    EXPECT_EQ(ShownIndicators(), (std::vector<int>{cycle[turn - 1]}));
    EXPECT_TRUE(spinning());
    // Eased out: at 5/64 s the turn has covered 1 - (1 - 0.5208)^2 of its quarter.
    g.Step(5, kFrame);
    EXPECT_NEAR(HubAngle(), 90 * (turn - 1) + 69.34, 0.05);
    g.Step(kTurnFrames - 6, kFrame);
    EXPECT_TRUE(spinning());  // 0.14 s
    g.Step(1, kFrame);
    EXPECT_FALSE(spinning());
    // Always a quarter turn the positive way: +x goes to +y.
    double a = turn * std::numbers::pi / 2;
    ExpectNear(HubX(), {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
    // The well that came under the spawner has its cells in place; the falling piece has not
    // turned with the hub.
    ExpectNear(block(cycle[turn - 1])->Position(), {1, 2, 0});
    EXPECT_EQ(g.piece()->transform().Rotation(), Quat::Identity());
    EXPECT_EQ(g.piece()->transform().Position().x, 2);
  }
  EXPECT_LT(Angle(g.hub()->transform().Rotation(), Quat::Identity()), 1e-2f);
}

TEST_F(HubRotationTest, TapsAndQDuringATurnStartNoOther) {
  Q();
  ASSERT_EQ(plane(), kPlaneW);
  Q();
  Tap();
  ASSERT_TRUE(spinning());  // the tap ended while the turn ran
  EXPECT_EQ(plane(), kPlaneW);
  g.Step(kTurnFrames, kFrame);
  EXPECT_FALSE(spinning());
  ExpectNear(HubX(), {0, 1, 0});  // one quarter turn, not two
  EXPECT_EQ(plane(), kPlaneW);
}

// The keys that turn the hub, like taps, do nothing while the game flow holds the game still:
// under the instructions, the pause panel or the settings.
struct PausedKeyCase {
  const char* name;
  int levelNum;                      // 1 opens with the instructions
  std::vector<const char*> buttons;  // pressed to reach the state
  Key key;
  const char* resume;  // the button that lets the game go on
};

void PrintTo(const PausedKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class PausedKeyTest : public ::testing::TestWithParam<PausedKeyCase> {};

TEST_P(PausedKeyTest, TurnsNothing) {
  const PausedKeyCase& c = GetParam();
  Game game(testing::GameOptions{.levelNum = c.levelNum});
  game.Step(2, kFrame);
  for (const char* b : c.buttons) {
    game.Click(b);
    game.Step(2, kFrame);
  }
  ASSERT_TRUE(game.manager()->gamePause);
  SpawnTetromino& s = *game.spawner();
  const Quat hub = game.hub()->transform().Rotation();
  game.Key(c.key);
  game.Step(1, kFrame);
  EXPECT_EQ(s.plane, kPlaneN);
  EXPECT_TRUE(s.CenterLine(kPlaneN)->gameObject().activeSelf());
  EXPECT_FALSE(s.CenterLine(kPlaneW)->gameObject().activeSelf());
  EXPECT_FALSE(s.isSpinning);
  for (const char* b : {"CloseSettings", c.resume}) {
    if (!game.engine().FindButton(b)) continue;
    game.Click(b);
    game.Step(1, kFrame);
  }
  game.Step(2 * kTurnFrames, kFrame);
  EXPECT_FALSE(game.manager()->gamePause);
  EXPECT_EQ(s.plane, kPlaneN) << "no turn is left to play out";
  EXPECT_EQ(game.hub()->transform().Rotation(), hub);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PausedKeyTest,
    ::testing::Values(
        PausedKeyCase{"Q under the instructions", 1, {}, Key::Q, "Read"},
        PausedKeyCase{"Up under the instructions", 1, {}, Key::Up, "Read"},
        PausedKeyCase{"Q on the pause panel", 2, {"Pause"}, Key::Q, "Resume"},
        PausedKeyCase{"Up on the pause panel", 2, {"Pause"}, Key::Up, "Resume"},
        PausedKeyCase{"Q in the settings", 2, {"Pause", "Settings"}, Key::Q, "Resume"},
        PausedKeyCase{"Up in the settings", 2, {"Pause", "Settings"}, Key::Up, "Resume"}),
    test::CaseName());

TEST_F(HubRotationTest, QTurnsAgainOnceTheGameResumes) {
  g.Click("Pause");
  g.Step(2, kFrame);
  Q();
  EXPECT_EQ(plane(), kPlaneN);
  g.Click("Resume");
  g.Step(1, kFrame);
  Q();
  EXPECT_EQ(plane(), kPlaneW);
  g.Step(kTurnFrames, kFrame);
  EXPECT_FALSE(spinning());
  ExpectNear(HubX(), {0, 1, 0});
}

TEST_F(HubRotationTest, TapWhilePausedDoesNothing) {
  g.manager()->gamePause = true;
  g.engine().time().SetTimeScale(0);
  g.Step(1, kFrame);
  Tap();
  EXPECT_EQ(plane(), kPlaneN);
  EXPECT_FALSE(spinning());
}

TEST_F(HubRotationTest, PressOfTheHudPauseButtonDoesNotTurn) {
  const float x = 1080 - 135, y = 135;
  Touch(TouchPhase::Began, x, y);
  ASSERT_TRUE(g.engine().input().IsPointerOverUI(0));
  Touch(TouchPhase::Ended, x, y);
  EXPECT_TRUE(g.manager()->gamePause);  // the button did its work
  EXPECT_EQ(plane(), kPlaneN);
}

TEST_F(HubRotationTest, OnlyTheFirstTouchCounts) {
  // Finger 1 comes second: it swipes sideways and taps; neither stops or starts a turn.
  g.TouchPhase(TouchPhase::Began, kX, kY, 0);
  g.TouchPhase(TouchPhase::Began, 200, 500, 1);
  g.Step(1, kFrame);
  g.TouchPhase(TouchPhase::Stationary, kX, kY, 0);
  g.TouchPhase(TouchPhase::Moved, 200 + 300, 500, 1);
  g.Step(1, kFrame);
  g.TouchPhase(TouchPhase::Stationary, kX, kY, 0);
  g.TouchPhase(TouchPhase::Ended, 200 + 300, 500, 1);
  g.Step(1, kFrame);
  EXPECT_EQ(plane(), kPlaneN);
  Touch(TouchPhase::Ended, kX, kY, 0);
  EXPECT_EQ(plane(), kPlaneW);
}

TEST_F(HubRotationTest, SidewaysSwipeCountsUntilTheFingerLifts) {
  // Past W div 12 (90) to the right, then most of the way back.
  Touch(TouchPhase::Began);
  Touch(TouchPhase::Moved, kX + 91, kY);
  Touch(TouchPhase::Moved, kX + 45, kY);
  Touch(TouchPhase::Ended, kX + 45, kY);
  EXPECT_EQ(plane(), kPlaneN);
  // The next touch starts afresh.
  Tap();
  EXPECT_EQ(plane(), kPlaneW);
}

TEST_F(HubRotationTest, TapThatBeganDuringATurnTurnsAgainAfterIt) {
  Q();
  Touch(TouchPhase::Began);
  for (int i = 0; i < kTurnFrames && spinning(); ++i) g.Step(1, kFrame);
  ASSERT_FALSE(spinning());
  Touch(TouchPhase::Ended);  // 10/64 s after it began
  EXPECT_EQ(plane(), kPlaneS);
  EXPECT_TRUE(spinning());
}

// A plane outside 1 to 4 (which play never gives) keeps the plane and the indicators, but the
// hub still turns and isSpinning holds until the turn completes.
TEST_F(HubRotationTest, TurnFromAnUnknownPlaneStillTurnsTheHub) {
  spawner().plane = 0;
  Q();
  EXPECT_EQ(plane(), 0);
  EXPECT_EQ(ShownIndicators(), (std::vector<int>{kPlaneN}));
  EXPECT_TRUE(spinning());
  g.Step(kTurnFrames, kFrame);
  EXPECT_FALSE(spinning());
  ExpectNear(HubX(), {0, 1, 0});
}

}  // namespace
}  // namespace cw
