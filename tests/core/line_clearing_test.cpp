// Line clearing at the lock: which rows go, in which order, how the rows above come down, the
// clear sound, the clear effect left at every removed block (also at time scale 0 and when the
// piece that made it is removed), and the combo rule of the lock.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_support.h"
#include "platform/render.h"
#include "support/case_name.h"

namespace cw {
namespace {

using testing::Cells;
using testing::CountOf;
using testing::Game;
using testing::Named;
using testing::Release;
using testing::StepUntil;

// Settled cells of a row but its column 2, which the test pieces fill.
Cells RowBut2(int r) {
  return {{0, r}, {1, r}, {3, r}, {4, r}};
}

Cells Join(std::initializer_list<Cells> parts) {
  Cells out;
  for (const Cells& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void Settle(Game& game, int plane, const Cells& cells) {
  for (auto cell : cells) game.Blocks(plane, {cell});
}

// Runs the quick piece (`blocks` over column 2) down into the north well until it has locked;
// returns the sounds of the lock frame.
std::vector<Audio::Request> LockQuickPiece(Game& game, const std::vector<Vec2>& blocks) {
  Prefab prefab = testing::QuickPiece(blocks);
  TetrisBlock* piece = Release(game, testing::kQuickDt, &prefab);
  std::vector<Audio::Request> sounds;
  EXPECT_GT(StepUntil(game, testing::kQuickDt,
                      [&] {
                        sounds = game.SoundRequests();
                        return !piece->enabled;
                      }),
            0);
  return sounds;
}

// ---- Which rows go, and what comes down --------------------------------------------------------

struct ClearCase {
  const char* name;
  Cells settled;
  Cells removed;  // settled, then their objects removed again
  std::vector<Vec2> piece;
  Cells after;                   // the north well after the lock
  std::vector<int> clearedRows;  // in the order they are removed
  int score;
};

void PrintTo(const ClearCase& c, std::ostream* os) {
  *os << c.name;
}

class LineClearTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(LineClearTest, FullRowsGoTopFirstAndTheRowsAboveComeDown) {
  const ClearCase& c = GetParam();
  Game game;
  Settle(game, kPlaneN, c.settled);
  Settle(game, kPlaneN, c.removed);
  for (auto [col, row] : c.removed)
    game.engine().Destroy(
        TetrisBlock::GetGrid(kPlaneN)[static_cast<size_t>(col)][static_cast<size_t>(row)]
            ->gameObject());
  std::vector<Audio::Request> sounds = LockQuickPiece(game, c.piece);

  EXPECT_EQ(game.Well(kPlaneN), c.after);
  // Every settled block stands where its cell is.
  const auto& grid = TetrisBlock::GetGrid(kPlaneN);
  for (auto [col, row] : game.Well(kPlaneN))
    EXPECT_EQ(grid[static_cast<size_t>(col)][static_cast<size_t>(row)]->Position(),
              (Vec3{static_cast<float>(col), static_cast<float>(row), 0}))
        << "cell " << col << "," << row;

  // One flash and one burst per removed block, made row by row in the order of removal.
  std::vector<Vec3> flashes, expected;
  for (GameObject* o : Named(game.engine(), "ClearFlash"))
    flashes.push_back(o->transform().Position());
  for (int row : c.clearedRows)
    for (int col = 0; col < TetrisBlock::width; ++col)
      expected.push_back({static_cast<float>(col), static_cast<float>(row), 0});
  EXPECT_EQ(flashes, expected);
  EXPECT_EQ(Named(game.engine(), "ClearBurst").size(), expected.size());

  int clears = 0;
  for (const Audio::Request& r : sounds)
    if (r.path == "Music/XiaoChu") {
      ++clears;
      EXPECT_EQ(r.fixVolume, 3.0f);
      EXPECT_EQ(r.volume, 1.0f);
    }
  EXPECT_EQ(clears, static_cast<int>(c.clearedRows.size()))
      << "one clear sound per row, in the lock frame";
  EXPECT_EQ(game.manager()->score, c.score);
}

INSTANTIATE_TEST_SUITE_P(
    Clearing, LineClearTest,
    ::testing::Values(
        ClearCase{"FourOfFiveStays",
                  {{0, 0}, {1, 0}, {3, 0}},
                  {},
                  testing::kMonoBlocks,
                  {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
                  {},
                  0},
        ClearCase{"RemovedBlockLeavesTheRowShort",
                  {{1, 0}, {3, 0}, {4, 0}},
                  {{0, 0}},
                  testing::kMonoBlocks,
                  {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
                  {},
                  0},
        ClearCase{"BottomRow",
                  Join({RowBut2(0), {{0, 1}, {4, 2}, {1, 3}, {1, 4}}}),
                  {},
                  testing::kMonoBlocks,
                  {{0, 0}, {4, 1}, {1, 2}, {1, 3}},
                  {0},
                  10},
        ClearCase{"NothingAbove",
                  Join({{{2, 0}, {2, 1}, {2, 2}, {0, 0}, {4, 1}}, RowBut2(3)}),
                  {},
                  testing::kMonoBlocks,
                  {{0, 0}, {2, 0}, {2, 1}, {4, 1}, {2, 2}},
                  {3},
                  10},
        // The row scored second is worth 0.8 x 10 x 2: the combo rose between the rows.
        ClearCase{"TwoAdjacentRows",
                  Join({RowBut2(0), RowBut2(1), {{0, 2}, {4, 3}}}),
                  {},
                  testing::kDominoBlocks,
                  {{0, 0}, {4, 1}},
                  {1, 0},
                  26},
        ClearCase{"TwoRowsWithOneBetween",
                  Join({RowBut2(0), {{0, 1}}, RowBut2(2), {{4, 3}}}),
                  {},
                  testing::kBar3Blocks,
                  {{0, 0}, {2, 0}, {4, 1}},
                  {2, 0},
                  26}),
    test::CaseName());

TEST(LineClearTest, AShiftedBlockMovesOneUnitDownAndKeepsItsXAndZ) {
  Game game;
  Settle(game, kPlaneN, Join({RowBut2(0), {{3, 4}}}));
  Transform* block = TetrisBlock::GetGrid(kPlaneN)[3][4].Get();
  block->SetPosition({3.125f, 4, 0.25f});
  LockQuickPiece(game, testing::kMonoBlocks);
  EXPECT_EQ(TetrisBlock::GetGrid(kPlaneN)[3][3].Get(), block);
  EXPECT_EQ(TetrisBlock::GetGrid(kPlaneN)[3][4].Get(), nullptr);
  EXPECT_EQ(block->Position(), (Vec3{3.125f, 3, 0.25f}));
}

TEST(LineClearTest, OnlyTheWellOfTheLockIsSearched) {
  Game game;
  const Cells full = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 1}};
  std::vector<std::vector<Vec3>> placesBefore;
  for (int plane : {kPlaneE, kPlaneS, kPlaneW}) Settle(game, plane, full);
  Settle(game, kPlaneN, RowBut2(0));
  auto places = [&](int plane) {
    std::vector<Vec3> out;
    for (auto [c, r] : game.Well(plane))
      out.push_back(
          TetrisBlock::GetGrid(plane)[static_cast<size_t>(c)][static_cast<size_t>(r)]->Position());
    return out;
  };
  for (int plane : {kPlaneE, kPlaneS, kPlaneW}) placesBefore.push_back(places(plane));

  std::vector<Audio::Request> sounds = LockQuickPiece(game, testing::kMonoBlocks);
  int clears = 0;
  for (const Audio::Request& r : sounds) clears += r.path == "Music/XiaoChu";
  EXPECT_EQ(clears, 1);
  EXPECT_TRUE(game.Well(kPlaneN).empty());
  size_t i = 0;
  for (int plane : {kPlaneE, kPlaneS, kPlaneW}) {
    EXPECT_EQ(game.Well(plane), full) << "plane " << plane;
    EXPECT_EQ(places(plane), placesBefore[i++]) << "plane " << plane;
  }
}

// Each well's lock searches and clears its own grid: the hub is turned (N, W, S, E) until the
// well of the case is under the piece, which then locks there and fills its bottom row.
struct WellCase {
  const char* name;
  int plane;
  int turns;
};

void PrintTo(const WellCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryWellTest : public ::testing::TestWithParam<WellCase> {};

TEST_P(EveryWellTest, ALockClearsTheRowsOfTheWellItLockedInto) {
  const WellCase& c = GetParam();
  constexpr double dt = 1.0 / 64;
  Game game;
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane) Settle(game, plane, RowBut2(0));
  Prefab one = testing::TestPiece(testing::kMonoBlocks, 0.05f, 0);
  TetrisBlock* piece = Release(game, dt, &one);
  for (int i = 0; i < c.turns; ++i) {
    game.Key(Key::Q);
    game.Step(12, dt);  // a quarter turn takes 0.15 s
  }
  ASSERT_EQ(game.spawner()->plane, c.plane);
  ASSERT_FALSE(game.spawner()->isSpinning);
  game.Sounds();
  ASSERT_GT(StepUntil(game, dt, [&] { return !piece->enabled; }), 0);
  EXPECT_EQ(CountOf(game.Sounds(), "Music/XiaoChu"), 1);
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    EXPECT_EQ(game.Well(plane), plane == c.plane ? Cells{} : RowBut2(0)) << "plane " << plane;
  GameManager* gm = game.manager();
  EXPECT_EQ(gm->score, 10);
  const float coefficients[] = {0, gm->scoreCoefficientE, gm->scoreCoefficientS,
                                gm->scoreCoefficientW, gm->scoreCoefficientN};
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    EXPECT_EQ(coefficients[plane], plane == c.plane ? 0.8f : 1.1f)
        << "the scoring well lowers its own";
}

INSTANTIATE_TEST_SUITE_P(Clearing, EveryWellTest,
                         ::testing::Values(WellCase{"North", kPlaneN, 0},
                                           WellCase{"West", kPlaneW, 1},
                                           WellCase{"South", kPlaneS, 2},
                                           WellCase{"East", kPlaneE, 3}),
                         test::CaseName());

// ---- The clear effect --------------------------------------------------------------------------

constexpr double kDt64 = 1.0 / 64;

float FlashAlpha(GameObject* flash) {
  return flash->GetComponent<Renderer>()->material.color.a;
}

TEST(ClearEffectTest, EndsOnRealTimeWhenTheSameLockWinsTheLevel) {
  // Level 2 wants 100 points; with 95 already, the one row of this lock wins it, and the win
  // panel stops game time in the frame of the lock.
  Game game;
  Settle(game, kPlaneN, RowBut2(0));
  Prefab one = testing::TestPiece(testing::kMonoBlocks, 0.05f, 0);
  TetrisBlock* piece = Release(game, kDt64, &one);
  game.manager()->score = 95;
  ASSERT_GT(StepUntil(game, kDt64, [&] { return !piece->enabled; }), 0);
  ASSERT_EQ(game.engine().time().timeScale(), 0.0f);
  ASSERT_TRUE(game.manager()->gamePause);

  std::vector<GameObject*> bursts = Named(game.engine(), "ClearBurst");
  std::vector<GameObject*> flashes = Named(game.engine(), "ClearFlash");
  ASSERT_EQ(bursts.size(), 5u);
  ASSERT_EQ(flashes.size(), 5u);
  for (GameObject* b : bursts) {
    EXPECT_TRUE(b->GetComponent<ParticleSystem>()->useUnscaledTime);
    EXPECT_EQ(b->transform().Parent(), nullptr) << "effects stand at the scene root";
    // The burst points its forward axis along the block's up axis.
    Vec3 forward = b->transform().Rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(forward.y, 1, 1e-5f);
  }

  // The light fades at one full alpha per 0.2 s: its first step ran in the frame of the lock.
  for (GameObject* f : flashes) EXPECT_EQ(f->transform().Parent(), nullptr);
  std::vector<float> alpha = {FlashAlpha(flashes[0])};
  for (int frame = 1; frame <= 12; ++frame) {
    game.Step(1, kDt64);
    alpha.push_back(FlashAlpha(flashes[0]));
    EXPECT_LT(alpha[static_cast<size_t>(frame)], alpha[static_cast<size_t>(frame) - 1]);
  }
  EXPECT_LT(alpha[0], 1.0f);
  EXPECT_GT(alpha[6], 0.0f);
  EXPECT_LE(alpha[12], 0.0f) << "faded out within 0.2 s of real time";

  // 44 frames after the lock are 0.6875 s; the 45th passes 0.7 s. 52 frames pass 0.8 s.
  game.Step(44 - 12, kDt64);
  EXPECT_EQ(Named(game.engine(), "ClearFlash").size(), 5u);
  game.Step(1, kDt64);
  EXPECT_TRUE(Named(game.engine(), "ClearFlash").empty());
  game.Step(51 - 45, kDt64);
  EXPECT_EQ(Named(game.engine(), "ClearBurst").size(), 5u);
  game.Step(1, kDt64);
  EXPECT_TRUE(Named(game.engine(), "ClearBurst").empty());
  EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "game time stood still all along";
}

TEST(ClearEffectTest, EndsAlsoWhenThePieceThatMadeItIsRemoved) {
  // The bombs: the second empties the well with the clear effect of the falling piece, the
  // first then removes that piece, and with it the routines that would end the effect. Game
  // time stands still meanwhile: the effect runs on real time all the same.
  Game game;
  Settle(game, kPlaneN, {{0, 0}, {2, 0}, {4, 3}});
  TetrisBlock* piece = Release(game, kDt64);
  game.Step(4, kDt64);
  piece->DeleteAllN();
  EXPECT_TRUE(game.Well(kPlaneN).empty());
  piece->DestroySelf();
  game.engine().time().SetTimeScale(0);
  std::vector<GameObject*> flashes = Named(game.engine(), "ClearFlash");
  ASSERT_EQ(flashes.size(), 3u);
  ASSERT_EQ(Named(game.engine(), "ClearBurst").size(), 3u);
  Ref<GameObject> flash = flashes[0];

  game.Step(6, kDt64);
  ASSERT_TRUE(flash);
  EXPECT_GT(FlashAlpha(flash.Get()), 0.0f);
  game.Step(8, kDt64);  // 14 frames: more than 0.2 s
  ASSERT_TRUE(flash);
  EXPECT_LE(FlashAlpha(flash.Get()), 0.0f) << "the light goes on fading";

  game.Step(40 - 14, kDt64);  // 0.625 s
  EXPECT_EQ(Named(game.engine(), "ClearFlash").size(), 3u);
  game.Step(7, kDt64);  // 0.734 s
  EXPECT_TRUE(Named(game.engine(), "ClearFlash").empty());
  EXPECT_EQ(Named(game.engine(), "ClearBurst").size(), 3u);
  game.Step(7, kDt64);  // 0.844 s
  EXPECT_TRUE(Named(game.engine(), "ClearBurst").empty());
}

// ---- Combo at the lock -------------------------------------------------------------------------

struct ComboCase {
  const char* name;
  Cells settled;
  float combo;  // after the lock, from a combo of 3 before it
  int score;
};

void PrintTo(const ComboCase& c, std::ostream* os) {
  *os << c.name;
}

class LockComboTest : public ::testing::TestWithParam<ComboCase> {};

TEST_P(LockComboTest, ALockThatClearsNothingResetsTheCombo) {
  const ComboCase& c = GetParam();
  Game game;
  Settle(game, kPlaneN, c.settled);
  Prefab one = testing::QuickPiece(testing::kMonoBlocks);
  TetrisBlock* piece = Release(game, testing::kQuickDt, &one);
  game.manager()->combo = 3;
  ASSERT_GT(StepUntil(game, testing::kQuickDt, [&] { return !piece->enabled; }), 0);
  EXPECT_EQ(game.manager()->combo, c.combo);
  EXPECT_EQ(game.manager()->score, c.score);
}

INSTANTIATE_TEST_SUITE_P(
    Clearing, LockComboTest,
    ::testing::Values(ComboCase{"NoRowCleared", {{0, 0}, {1, 0}}, 1, 0},
                      // The row is scored with combo 3 (30 points), which then rises to 4.
                      ComboCase{"ARowCleared", RowBut2(0), 4, 30}),
    test::CaseName());

}  // namespace
}  // namespace cw
