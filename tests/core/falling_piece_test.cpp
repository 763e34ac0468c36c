// The falling piece: one row per fall interval, the glide of its seen height, the stop of game
// time, landing with its countdown, shake and sound, the lock and what it hands on, the
// game-over test of the lock, and the removal of a falling piece.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/board_check.h"
#include "core/core_support.h"
#include "platform/render.h"
#include "scenes/game_scene.h"
#include "scenes/pieces.h"
#include "support/case_name.h"

namespace cw {
namespace {

using testing::Cells;
using testing::CountOf;
using testing::FallingPieces;
using testing::Game;
using testing::Release;
using testing::StepUntil;
using testing::TestPiece;

constexpr double kDt64 = 1.0 / 64;

// ---- Fall timing -----------------------------------------------------------------------------

struct FallCase {
  const char* name;
  float fallTime;  // 0: the shipped I (0.4 s)
  double dt;
  std::vector<int> rowTicks;  // the ticks at which the first rows fall
};

void PrintTo(const FallCase& c, std::ostream* os) {
  *os << c.name;
}

class FallTimingTest : public ::testing::TestWithParam<FallCase> {};

TEST_P(FallTimingTest, OneRowFallsEachTimeMoreThanTheIntervalHasPassed) {
  const FallCase& c = GetParam();
  Game game;
  Prefab own = TestPiece(testing::kIBlocks, c.fallTime, 0.5f);
  TetrisBlock* piece = Release(game, c.dt, c.fallTime > 0 ? &own : nullptr);
  std::vector<int> ticks;
  float row = 15;  // the spawn row; the target is taken at the first tick
  for (int tick = 1; ticks.size() < c.rowTicks.size() && tick < 1000; ++tick) {
    game.Step(1, c.dt);
    float now = piece->target().y;
    if (now != row) {
      EXPECT_EQ(now, row - 1) << "at tick " << tick;
      ticks.push_back(tick);
      row = now;
    }
  }
  EXPECT_EQ(ticks, c.rowTicks);
}

INSTANTIATE_TEST_SUITE_P(
    Piece, FallTimingTest,
    ::testing::Values(
        // 26 frames of 1/64 s are the first span longer than 0.4 s.
        FallCase{"ShippedInterval", 0, kDt64, {26, 52, 78}},
        // 0.5 s after 0.5 s is not yet due, and what a frame overshoots is not carried on.
        FallCase{"ExactIntervalIsNotEnough", 0.5f, 0.25, {3, 6, 9}}),
    test::CaseName());

TEST(FallTimingTest, DropModeFallsOneRowPerFrameAtFramesTwiceItsInterval) {
  Game game;
  TetrisBlock* piece = Release(game, 0.05);
  game.Key(Key::Down);
  std::vector<float> rows, seen;
  for (int i = 0; i < 10; ++i) {
    game.Step(1, 0.05);
    rows.push_back(piece->target().y);
    seen.push_back(piece->transform().Position().y);
  }
  EXPECT_EQ(piece->fallTime, 0.025f);
  EXPECT_EQ(piece->speed, 40.0f);
  EXPECT_EQ(piece->lockDelay, 0.8f);
  const std::vector<float> expected = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(seen, expected) << "at 40 rows per second the glide keeps up";
}

TEST(GlideTest, TheSeenHeightFollowsTheTargetAtItsSpeedAndTheColumnJumps) {
  // The shipped I glides at 2.5 rows per second: 0.3125 per frame of 0.125 s.
  Game game;
  TetrisBlock* piece = Release(game, 0.125);
  std::vector<float> ys, xs;
  for (int tick = 1; tick <= 8; ++tick) {
    if (tick == 5) game.Key(Key::Left);
    game.Step(1, 0.125);
    ys.push_back(piece->transform().Position().y);
    xs.push_back(piece->transform().Position().x);
  }
  EXPECT_EQ(ys, (std::vector<float>{15, 15, 15, 14.6875f, 14.375f, 14.0625f, 14, 13.6875f}));
  EXPECT_EQ(xs, (std::vector<float>{2, 2, 2, 2, 1, 1, 1, 1}));
}

// ---- Game time at 0 ------------------------------------------------------------------------

TEST(FreezeTest, TimeScaleZeroHoldsTheClockTheFallAndTheGlide) {
  Game game;
  TetrisBlock* piece = Release(game, 0.125);
  game.Step(5, 0.125);  // the first row fell at tick 4; the glide is half way
  ASSERT_EQ(piece->transform().Position().y, 14.375f);
  const float clock = piece->nowTimer;

  game.engine().time().SetTimeScale(0);
  game.Step(40, 0.125);  // five seconds of real time
  EXPECT_EQ(piece->nowTimer, clock);
  EXPECT_EQ(piece->target().y, 14);
  EXPECT_EQ(piece->transform().Position().y, 14.375f);

  game.engine().time().SetTimeScale(1);
  game.Step(1, 0.125);
  EXPECT_EQ(piece->nowTimer, clock + 0.125f);
  EXPECT_EQ(piece->transform().Position().y, 14.0625f);
}

TEST(FreezeTest, TimeScaleZeroHoldsTheCountdown) {
  Game game;
  Prefab own = TestPiece(testing::kIBlocks, 0.05f, 0.5f);
  TetrisBlock* piece = Release(game, testing::kQuickDt, &own);
  ASSERT_GT(StepUntil(game, testing::kQuickDt, [&] { return piece->landed(kPlaneN); }), 0);
  const float left = piece->lockTimer;
  ASSERT_EQ(left, 0.4375f);

  game.engine().time().SetTimeScale(0);
  game.Step(100, testing::kQuickDt);
  EXPECT_EQ(piece->lockTimer, left);
  EXPECT_TRUE(piece->enabled);

  // What was left of the delay runs on from where it stood: 0.4375 s is seven frames, the
  // eighth takes the timer below 0.
  game.engine().time().SetTimeScale(1);
  EXPECT_EQ(StepUntil(game, testing::kQuickDt, [&] { return !piece->enabled; }), 8);
}

// ---- Landing and the lock delay ------------------------------------------------------------

struct LockDelayCase {
  const char* name;
  float lockDelay;  // of our own piece; ignored for the shipped I and in drop mode
  bool shipped;
  bool drop;
  double dt;
  int frames;  // frames from the landing frame (counted) to the lock frame (counted)
};

void PrintTo(const LockDelayCase& c, std::ostream* os) {
  *os << c.name;
}

class LockDelayTest : public ::testing::TestWithParam<LockDelayCase> {};

TEST_P(LockDelayTest, LocksInTheFirstFrameThatTakesTheCountdownBelowZero) {
  const LockDelayCase& c = GetParam();
  Game game;
  Prefab own = TestPiece(testing::kIBlocks, 0.4f, c.lockDelay);
  TetrisBlock* piece = Release(game, c.dt, c.shipped || c.drop ? nullptr : &own);
  if (c.drop) game.Key(Key::Down);
  ASSERT_GT(StepUntil(game, c.dt, [&] { return piece->landed(kPlaneN) || !piece->enabled; }), 0);
  const float delay = piece->lockDelay;

  // The landing frame: the glide had arrived at the target on the floor.
  EXPECT_EQ(piece->target().y, 0);
  if (c.frames == 1) {
    EXPECT_FALSE(piece->enabled) << "a piece whose lock delay is 0 locks in the frame it lands";
    EXPECT_FALSE(piece->landed(kPlaneN));
    EXPECT_EQ(piece->lockTimer, 0);
    return;
  }
  EXPECT_TRUE(piece->enabled);
  EXPECT_EQ(piece->lockTimer, delay - static_cast<float>(c.dt))
      << "the countdown starts at the lock delay and counts the landing frame";
  EXPECT_EQ(StepUntil(game, c.dt, [&] { return !piece->enabled; }) + 1, c.frames);
  EXPECT_FALSE(piece->landed(kPlaneN));
  EXPECT_EQ(piece->lockTimer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Piece, LockDelayTest,
    ::testing::Values(LockDelayCase{"ZeroDelay", 0, false, false, 0.25, 1},
                      LockDelayCase{"TimerAtZeroIsNotBelowZero", 0.25f, false, false, 0.25, 2},
                      LockDelayCase{"ShippedHalfSecond", 0, true, false, 0.25, 3},
                      // 52 frames of 1/64 s are the first span longer than 0.8 s.
                      LockDelayCase{"DropMode", 0, false, true, kDt64, 52}),
    test::CaseName());

// ---- Landing shake and sound -----------------------------------------------------------------

enum class Approach { Normal, Drop, Slow, Lift };

struct ShakeCase {
  const char* name;
  Approach approach;
  float speed;     // glide speed at landing
  float duration;  // of the shake; 0: none
  float strength;
};

void PrintTo(const ShakeCase& c, std::ostream* os) {
  *os << c.name;
}

class LandingShakeTest : public ::testing::TestWithParam<ShakeCase> {};

TEST_P(LandingShakeTest, ShakesTheCameraByTheGlideSpeedAndAlwaysSounds) {
  const ShakeCase& c = GetParam();
  Game game;
  Prefab slow = TestPiece(testing::kIBlocks, 0.8f, 0.5f);
  if (c.approach == Approach::Slow) game.Blocks(kPlaneN, {{1, 13}, {2, 13}, {3, 13}, {4, 13}});
  // After a turn to the west well the I overlaps this block, rises one row and rests on it.
  if (c.approach == Approach::Lift) game.Blocks(kPlaneW, {{1, 15}});
  TetrisBlock* piece = Release(game, kDt64, c.approach == Approach::Slow ? &slow : nullptr);
  if (c.approach == Approach::Drop) game.Key(Key::Down);
  if (c.approach == Approach::Lift) game.Key(Key::Q);

  Camera* cam = game.engine().MainCamera();
  ASSERT_NE(cam, nullptr);
  const Vec3 rest = cam->transform().Position();
  auto shaking = [&] {
    return game.engine().tweens().IsTweening(cam->gameObject(), Tween::Kind::Shake);
  };

  std::vector<Audio::Request> landingSounds;
  ASSERT_GT(StepUntil(game, kDt64,
                      [&] {
                        landingSounds = game.SoundRequests();
                        return piece->landed(game.spawner()->plane);
                      }),
            0);
  EXPECT_EQ(piece->speed, c.speed);
  int luoDi = 0;
  for (const Audio::Request& r : landingSounds)
    if (r.path == "Music/LuoDi") {
      ++luoDi;
      EXPECT_EQ(r.volume, 1.0f);
      EXPECT_EQ(r.fixVolume, 2.0f);
    }
  EXPECT_EQ(luoDi, 1);

  if (c.duration == 0) {
    EXPECT_FALSE(shaking());
    game.Step(10, kDt64);
    EXPECT_EQ(cam->transform().Position(), rest);
    return;
  }
  ASSERT_TRUE(shaking());
  float largest = 0;
  int frames = 0;
  while (shaking() && frames < 200) {
    game.Step(1, kDt64);
    ++frames;
    largest = std::max(largest, Magnitude(cam->transform().Position() - rest));
  }
  const double seconds = frames * kDt64;
  EXPECT_GT(seconds, c.duration - 0.02);
  EXPECT_LT(seconds, c.duration + 0.02);
  EXPECT_LE(largest, c.strength + 1e-5f);
  EXPECT_GT(largest, c.strength / 2);
  EXPECT_EQ(cam->transform().Position(), rest) << "the shake ends where it began";
}

INSTANTIATE_TEST_SUITE_P(Piece, LandingShakeTest,
                         ::testing::Values(ShakeCase{"NormalSpeed", Approach::Normal, 2.5f, 0.15f,
                                                     0.06f},
                                           ShakeCase{"DropMode", Approach::Drop, 40, 0.3f, 0.12f},
                                           ShakeCase{"SlowPiece", Approach::Slow, 1.25f, 0, 0},
                                           ShakeCase{"AfterALift", Approach::Lift, 50, 0, 0}),
                         test::CaseName());

// ---- The hub turn holds the lock -------------------------------------------------------------

TEST(LockDuringTurnTest, ACountdownThatRunsOutWhileTheHubTurnsLocksRightAfterTheTurn) {
  // A piece with a lock delay of four frames rests on a ledge that both the north and the west
  // well have. A turn to the west well lands it afresh there; its countdown runs out long
  // before the quarter turn (0.15 s, ten frames) has ended.
  Game game;
  Prefab own = TestPiece(testing::kIBlocks, 0.05f, 4 * static_cast<float>(kDt64));
  for (int plane : {kPlaneN, kPlaneW}) game.Blocks(plane, {{1, 13}, {2, 13}, {3, 13}, {4, 13}});
  TetrisBlock* piece = Release(game, kDt64, &own);
  ASSERT_GT(StepUntil(game, kDt64, [&] { return piece->landed(kPlaneN); }), 0);
  game.Key(Key::Q);
  game.Step(1, kDt64);
  ASSERT_EQ(game.spawner()->plane, kPlaneW);
  ASSERT_TRUE(game.spawner()->isSpinning);
  EXPECT_TRUE(piece->landed(kPlaneW));
  EXPECT_TRUE(piece->landed(kPlaneN)) << "the old well's flag stays as it was";
  EXPECT_EQ(piece->lockTimer, 3 * static_cast<float>(kDt64))
      << "a fresh landing restarts the countdown";

  bool ranOutWhileTurning = false;
  int turningFrames = 0;
  for (int frame = 0; frame < 100 && piece->enabled; ++frame) {
    // The turn ends after the ticks of a frame, so the ticks of the next one see it over.
    bool turning = game.spawner()->isSpinning;
    game.Step(1, kDt64);
    if (!piece->enabled) {
      EXPECT_FALSE(turning) << "locked while the hub was turning";
      break;
    }
    ASSERT_TRUE(turning) << "the turn ended but the piece did not lock in the next frame";
    ++turningFrames;
    if (piece->lockTimer < 0) ranOutWhileTurning = true;
  }
  EXPECT_FALSE(piece->enabled);
  EXPECT_TRUE(ranOutWhileTurning);
  EXPECT_GT(turningFrames, 4);
  // It locked into the well that was under it: the west one.
  EXPECT_EQ(game.Well(kPlaneW),
            (Cells{{1, 13}, {2, 13}, {3, 13}, {4, 13}, {1, 14}, {2, 14}, {3, 14}, {4, 14}}));
}

// A countdown that runs out during one turn, and a second turn started in the first frame after
// it that lifts the piece out of the blocks of the next well: the piece locks where it rests
// once the lift has carried it there, into free cells, and the board shows what the grids hold.
struct LiftLockCase {
  const char* name;
  int ledge;  // the south well's blocks fill rows 0 to ledge - 1 under the piece
  double dt;
};

void PrintTo(const LiftLockCase& c, std::ostream* os) {
  *os << c.name;
}

class LiftLockTest : public ::testing::TestWithParam<LiftLockCase> {};

TEST_P(LiftLockTest, APieceLiftedAfterItsCountdownRanOutLocksWhereItRests) {
  const LiftLockCase& c = GetParam();
  Game game;
  // Columns 0 to 3 of the south well, so that no row is full; the I lies over columns 1 to 4.
  std::vector<std::pair<int, int>> south;
  for (int r = 0; r < c.ledge; ++r)
    for (int col = 0; col < 4; ++col) south.emplace_back(col, r);
  GameObject& group = game.engine().Create("TestBlocks", &game.hub()->transform());
  for (auto [col, r] : south) {
    GameObject& b =
        MakeBlock(game.engine(), &group.transform(),
                  WellCellInHub(kPlaneS, static_cast<float>(col), static_cast<float>(r)), Color{});
    TetrisBlock::SettleBlock(kPlaneS, col, r, b.transform());
  }
  const auto settled = game.Well(kPlaneS);
  Prefab own = TestPiece(testing::kIBlocks, 0.05f, 3 * static_cast<float>(c.dt));
  TetrisBlock* piece = Release(game, c.dt, &own);
  ASSERT_GT(StepUntil(game, c.dt, [&] { return piece->landed(kPlaneN); }), 0);
  game.Key(Key::Q);  // to the empty west well: a fresh landing whose countdown runs out
  game.Step(1, c.dt);
  ASSERT_TRUE(game.spawner()->isSpinning);
  ASSERT_GT(StepUntil(game, c.dt, [&] { return !game.spawner()->isSpinning; }), 0);
  ASSERT_LT(piece->lockTimer, 0) << "the countdown ran out during the turn";
  ASSERT_TRUE(piece->enabled);
  game.Key(Key::Q);  // to the south well, whose blocks lift the piece
  game.Step(1, c.dt);
  ASSERT_EQ(game.spawner()->plane, kPlaneS);
  EXPECT_EQ(piece->target().y, static_cast<float>(c.ledge));
  for (int frame = 0; frame < 400 && piece->enabled; ++frame) {
    game.Step(1, c.dt);
    ASSERT_EQ(testing::BoardProblem(game), "") << "frame " << frame;
  }
  ASSERT_FALSE(piece->enabled) << "the piece never locked";
  auto expected = settled;
  for (int col = 1; col <= 4; ++col) expected.emplace_back(col, c.ledge);
  std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
    return std::pair{a.second, a.first} < std::pair{b.second, b.first};
  });
  EXPECT_EQ(game.Well(kPlaneS), expected);
  for (Transform* b : piece->transform().Children())
    EXPECT_EQ(b->Position().y, static_cast<float>(c.ledge)) << "drawn where it locked";
}

INSTANTIATE_TEST_SUITE_P(
    Lifts, LiftLockTest,
    ::testing::Values(LiftLockCase{"one row", 1, kDt64}, LiftLockCase{"four rows", 4, kDt64},
                      LiftLockCase{"ten rows", 10, kDt64},
                      LiftLockCase{"ten rows at 30 frames a second", 10, 1.0 / 30},
                      LiftLockCase{"ten rows at 240 frames a second", 10, 1.0 / 240}),
    test::CaseName());

// ---- The lock --------------------------------------------------------------------------------

TEST(LockTest, TheLockedPieceGoesToTheHubAndTheNextOneIsAskedForOnce) {
  Game game;
  TetrisBlock* piece = Release(game, kDt64);
  game.Key(Key::Down);
  game.Step(1, kDt64);
  for (Transform* b : piece->transform().Children())
    ASSERT_TRUE(b->gameObject().GetComponent<TrailRenderer>()->enabled) << "drop mode shows trails";
  ASSERT_EQ(piece->gameObject().tag(), "Block");

  Vec3 before{};
  std::vector<Vec3> blocksBefore;
  size_t guidePoints = 0;
  ASSERT_GT(StepUntil(game, kDt64,
                      [&] {
                        if (!piece->enabled) return true;
                        before = piece->transform().Position();
                        blocksBefore.clear();
                        for (Transform* b : piece->transform().Children())
                          blocksBefore.push_back(b->Position());
                        guidePoints = game.lines()->startPoints.size();
                        return false;
                      }),
            0);
  ASSERT_EQ(guidePoints, 4u);

  // The frame of the lock.
  EXPECT_EQ(piece->transform().Parent(), &game.hub()->transform());
  EXPECT_EQ(piece->transform().Position(), before);
  for (int i = 0; i < piece->transform().ChildCount(); ++i) {
    Transform& b = piece->transform().GetChild(i);
    EXPECT_EQ(b.Position(), blocksBefore[static_cast<size_t>(i)]);
    EXPECT_FALSE(b.gameObject().GetComponent<TrailRenderer>()->enabled);
    int column = i + 1;
    EXPECT_EQ(TetrisBlock::GetGrid(kPlaneN)[static_cast<size_t>(column)][0].Get(), &b);
  }
  EXPECT_EQ(game.Well(kPlaneN), (Cells{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(piece->gameObject().tag(), "Untagged");
  EXPECT_TRUE(game.lines()->startPoints.empty());
  EXPECT_FALSE(piece->enabled);
  EXPECT_EQ(FallingPieces(game), 0);

  // One release, 0.3 s of game time after the request.
  game.Step(18, kDt64);
  EXPECT_EQ(FallingPieces(game), 0);
  game.Step(3, kDt64);
  EXPECT_EQ(FallingPieces(game), 1);
  game.Step(40, kDt64);
  EXPECT_EQ(FallingPieces(game), 1);
  // The locked piece has stayed where it locked.
  EXPECT_EQ(piece->transform().Position(), before);
  EXPECT_FALSE(piece->enabled);
}

TEST(LockTest, ALandedPieceMovedOverAGapFallsAgain) {
  Game game;
  Prefab one = TestPiece(testing::kMonoBlocks, 0.05f, 0.5f);
  game.Blocks(kPlaneN, {{2, 0}});
  TetrisBlock* piece = Release(game, kDt64, &one);
  ASSERT_GT(StepUntil(game, kDt64, [&] { return piece->landed(kPlaneN); }), 0);
  ASSERT_EQ(piece->target().y, 1);
  const float d = static_cast<float>(kDt64);
  EXPECT_EQ(piece->lockTimer, 0.5f - d);
  game.Step(2, kDt64);
  const float left = piece->lockTimer;
  ASSERT_EQ(left, 0.5f - 3 * d);

  game.Key(Key::Left);
  game.Step(1, kDt64);
  EXPECT_EQ(piece->target().x, 1);
  EXPECT_EQ(piece->target().y, 0) << "the step that was due goes through over the gap";
  EXPECT_FALSE(piece->landed(kPlaneN));
  EXPECT_EQ(piece->lockTimer, left) << "the countdown keeps its value while falling";

  ASSERT_GT(StepUntil(game, kDt64, [&] { return piece->landed(kPlaneN); }), 0);
  EXPECT_EQ(piece->target().y, 0);
  EXPECT_EQ(piece->lockTimer, 0.5f - d) << "the next landing starts the full delay again";
}

// ---- Game over -------------------------------------------------------------------------------

struct GameOverCase {
  const char* name;
  int stack;      // column 2 holds rows 0 to stack - 1; an upright domino lands on top
  Cells extra;    // further settled cells
  int gameOvers;  // calls of GameOver in the lock frame
  int clears;
};

void PrintTo(const GameOverCase& c, std::ostream* os) {
  *os << c.name;
}

class GameOverTest : public ::testing::TestWithParam<GameOverCase> {};

TEST_P(GameOverTest, ALockLeavingBlocksAboveRowTenEndsTheGame) {
  const GameOverCase& c = GetParam();
  Game game;
  Prefab domino = testing::QuickPiece(testing::kDominoBlocks);
  for (int r = 0; r < c.stack; ++r) game.Blocks(kPlaneN, {{2, r}});
  for (auto cell : c.extra) game.Blocks(kPlaneN, {cell});
  TetrisBlock* piece = Release(game, testing::kQuickDt, &domino);
  std::vector<std::string> sounds;
  ASSERT_GT(StepUntil(game, testing::kQuickDt,
                      [&] {
                        sounds = game.Sounds();
                        return !piece->enabled;
                      }),
            0);
  EXPECT_EQ(CountOf(sounds, "Music/ShiBai"), c.gameOvers);
  EXPECT_EQ(CountOf(sounds, "Music/XiaoChu"), c.clears);
  GameManager* gm = game.manager();
  bool over = c.gameOvers > 0;
  EXPECT_EQ(gm->gamePause, over);
  EXPECT_EQ(game.engine().time().timeScale(), over ? 0.0f : 1.0f);
  // The lock completes all the same; the next piece, due 0.3 s later, waits on game time.
  game.Step(8, testing::kQuickDt);
  EXPECT_EQ(FallingPieces(game), over ? 0 : 1);
  if (over) {
    game.Step(60, testing::kQuickDt);
    EXPECT_EQ(FallingPieces(game), 0);
    // The request was made: once game time runs again, one piece comes 0.3 s later.
    game.engine().time().SetTimeScale(1);
    game.Step(6, testing::kQuickDt);
    EXPECT_EQ(FallingPieces(game), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Piece, GameOverTest,
    ::testing::Values(
        GameOverCase{"HighestBlockInRowTen", 9, {}, 0, 0},
        GameOverCase{"OneBlockInRowEleven", 10, {}, 1, 0},
        GameOverCase{"TwoBlocksAboveRowTen", 11, {}, 2, 0},
        // Row 10 fills and clears: the block from row 11 comes down into it.
        GameOverCase{"ClearedBackUnderTheLine", 10, {{0, 10}, {1, 10}, {3, 10}, {4, 10}}, 0, 1}),
    test::CaseName());

// ---- Removal of a falling piece ----------------------------------------------------------------

TEST(DestroySelfTest, RemovesTheFallingPieceAtTheEndOfTheFrameAndAsksForTheNextOnce) {
  Game game;
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {0, 1}});
  game.Blocks(kPlaneS, {{4, 0}});
  TetrisBlock* piece = Release(game, kDt64);
  game.Step(30, kDt64);
  const Cells north = game.Well(kPlaneN), south = game.Well(kPlaneS);
  Ref<GameObject> removed = &piece->gameObject();
  const float height = piece->transform().Position().y;

  piece->DestroySelf();
  ASSERT_TRUE(removed) << "still there until the end of the frame";
  EXPECT_EQ(removed->transform().Position().y, height);
  game.Step(1, kDt64);
  EXPECT_FALSE(removed);
  EXPECT_EQ(game.Well(kPlaneN), north);
  EXPECT_EQ(game.Well(kPlaneS), south);

  game.Step(32, kDt64);  // half a second
  EXPECT_EQ(FallingPieces(game), 1);
  game.Step(64, kDt64);
  EXPECT_EQ(FallingPieces(game), 1);
}

}  // namespace
}  // namespace cw
