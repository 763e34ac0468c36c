// The bot playing the real game through the real input (keys, or touches, and taps on the
// bombs and panels), checked after every frame: every block on the board sits in one grid cell
// of its well, the falling piece's place never overlaps a settled block, the hub's angle agrees
// with the active well, and the bot's model of the rules foretold every board.
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/bot_eyes.h"
#include "app/bot_run.h"
#include "bot/model.h"
#include "flow/game_stats.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;

// Checks the board after every frame; the first fault found is kept with its frame.
class Invariants : public FrameTap {
 public:
  void BeforeFrame(Engine&, double&, InputFrame&) override {}
  void AfterFrame(Engine& e) override {
    if (!fault.empty() || e.activeScene() != kGameScene) return;
    std::string why = Check(e);
    if (!why.empty()) fault = "frame " + std::to_string(e.time().frameCount()) + ": " + why;
    ++frames;
  }
  std::string fault;
  long frames = 0;

 private:
  static std::string Check(Engine& e) {
    GameObject* hub = e.Find("Center");
    auto* spawner = e.FindComponent<SpawnTetromino>();
    if (!hub || !spawner) return "";
    // Every settled block is in exactly one cell, at that cell's place in the turning hub.
    std::set<const Transform*> inGrid;
    for (int plane = kPlaneE; plane <= kPlaneN; ++plane) {
      const auto& grid = TetrisBlock::GetGrid(plane);
      for (int c = 0; c < TetrisBlock::width; ++c)
        for (int r = 0; r < TetrisBlock::height; ++r) {
          const Transform* b = grid[static_cast<size_t>(c)][static_cast<size_t>(r)].Get();
          if (!b) continue;
          if (!inGrid.insert(b).second) return "a block is in two cells";
          Vec3 at = hub->transform().InverseTransformPoint(b->Position());
          Vec3 cell = WellCellInHub(plane, static_cast<float>(c), static_cast<float>(r));
          if (std::fabs(at.x - cell.x) > 1e-3f || std::fabs(at.y - cell.y) > 1e-3f)
            return "the block of cell [" + std::to_string(c) + ", " + std::to_string(r) +
                   "] of well " + std::to_string(plane) + " is not where that cell is";
        }
    }
    for (const Transform* piece : hub->transform().Children()) {
      auto* tb = piece->gameObject().GetComponent<TetrisBlock>();
      if (!tb || tb->enabled) continue;
      for (const Transform* b : piece->Children())
        if (!b->gameObject().destroyPending() && !inGrid.contains(b))
          return "a settled block of " + piece->gameObject().name() + " is in no cell";
    }
    // The falling piece's place (its target) never overlaps a settled block.
    for (GameObject* o : e.FindWithTag("Block")) {
      auto* tb = o->GetComponent<TetrisBlock>();
      if (!tb || !tb->enabled || !tb->started()) continue;  // its place is taken at its start
      const auto& grid = TetrisBlock::GetGrid(spawner->plane);
      for (const Transform* b : o->transform().Children()) {
        int c = RoundToInt(tb->target().x + b->localPosition.x);
        int r = RoundToInt(tb->target().y + b->localPosition.y);
        if (c >= 0 && c < TetrisBlock::width && r >= 0 && r < TetrisBlock::height &&
            grid[static_cast<size_t>(c)][static_cast<size_t>(r)])
          return "the falling piece's place overlaps a settled block at [" + std::to_string(c) +
                 ", " + std::to_string(r) + "] (target " + std::to_string(tb->target().x) + ", " +
                 std::to_string(tb->target().y) + ", position " +
                 std::to_string(o->transform().Position().y) + ")";
      }
    }
    // At rest, the hub's angle is the active well's, and so is the centre line shown.
    if (!spawner->isSpinning) {
      float angle = hub->transform().EulerAngles().z;
      float want = static_cast<float>(((4 - spawner->plane) * 90) % 360);
      float off = std::fmod(std::fabs(angle - want), 360.0f);
      if (std::min(off, 360 - off) > 0.01f)
        return "the hub stands at " + std::to_string(angle) + " degrees with well " +
               std::to_string(spawner->plane) + " active";
    }
    for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
      if (Transform* line = spawner->CenterLine(plane);
          line && line->gameObject().activeSelf() != (plane == spawner->plane))
        return "the centre lines do not show the active well";
    return "";
  }
};

// Foretells each board with the bot's model when a piece is planned and compares when it has
// locked.
class Foresight : public FrameTap {
 public:
  explicit Foresight(bot::Player& player) : player_(player) {}
  void BeforeFrame(Engine& e, double&, InputFrame&) override {
    bot::View v = LookAtGame(e);
    if (waiting_ && !v.pieceFalling) {
      waiting_ = false;
      ++checked;
      if (v.wells != expected_.wells && mismatch.empty())
        mismatch = "frame " + std::to_string(e.time().frameCount()) +
                   ": the board is not the one the bot's model foretold";
    }
    if (v.pieceFalling && v.pieceId != piece_) {
      piece_ = v.pieceId;
      before_ = bot::State::Of(v);
      shape_ = bot::Shape::Of(v.piece);
      planned_ = false;
    }
    if (!planned_ && player_.planFor() == piece_ && v.pieceFalling && !v.won && !v.lost) {
      planned_ = true;
      waiting_ = true;
      expected_ = before_;
      const bot::Move& m = player_.plan()->move;
      bot::Lock(expected_, shape_, m.plane, m.column, m.row);
    }
  }
  long checked = 0;
  std::string mismatch;

 private:
  bot::Player& player_;
  uint64_t piece_ = 0;
  bot::State before_, expected_;
  bot::Shape shape_;
  bool planned_ = false, waiting_ = false;
};

struct BotCase {
  const char* name;
  uint64_t seed;
  bool touch;
  int levelNum;
  int pieces;
};

void PrintTo(const BotCase& c, std::ostream* os) {
  *os << c.name;
}

const BotCase kCases[] = {
    {"keys seed 1", 1, false, 1, 45},
    {"keys seed 2 from level 4", 2, false, 4, 45},
    {"keys seed 3", 3, false, 1, 45},
    {"touch seed 4", 4, true, 1, 25},
};

class BotGameTest : public ::testing::TestWithParam<BotCase> {};

TEST_P(BotGameTest, PlaysAShortGameKeepingTheBoardSound) {
  const BotCase& c = GetParam();
  Game game({.levelNum = c.levelNum, .boomNum = 1, .boom2Num = 1});
  game.engine().random().Seed(c.seed);
  BotTap bot(bot::PlayerOptions{.touch = c.touch, .bombs = true, .depth = 2});
  Invariants invariants;
  Foresight foresight(bot.player());
  game.backend().taps = {&foresight, &bot, &invariants};
  long frames = 0;
  auto placed = [&] {
    GameStats* s = GameStats::current.Get();
    return s ? s->records().piecesPlaced + (s->summary() ? 0 : s->figures().pieces) : 0;
  };
  while (placed() < c.pieces && frames < 60 * 60 * 4 && invariants.fault.empty()) {
    game.Step();
    ++frames;
  }
  EXPECT_EQ(invariants.fault, "");
  EXPECT_GE(placed(), c.pieces) << "the bot stalled";
  EXPECT_GE(GameStats::current->records().levelsWon, 1);
  EXPECT_GT(invariants.frames, 1000);
  EXPECT_EQ(bot.player().counts().surprises, 0);
  EXPECT_EQ(foresight.mismatch, "");
  EXPECT_GE(foresight.checked, c.pieces / 2);
}

INSTANTIATE_TEST_SUITE_P(Table, BotGameTest, ::testing::ValuesIn(kCases), test::CaseName());

TEST(BotGameTest, SetsOffTheBombsWhenEveryPlaceWouldLose) {
  Game game({.levelNum = 2, .boomNum = 1, .boom2Num = 1});
  // Every well full to row 9 but for its last column: no row can be cleared, and soon no
  // piece fits below the line.
  for (int plane = kPlaneE; plane <= kPlaneN; ++plane)
    for (int r = 0; r < 10; ++r) game.Blocks(plane, {{0, r}, {1, r}, {2, r}, {3, r}});
  BotTap bot(bot::PlayerOptions{.depth = 2});
  Invariants invariants;
  game.backend().taps = {&bot, &invariants};
  GameManager* gm = game.manager();
  for (int i = 0; i < 60 * 60 && !gm->gameOverObj->activeSelf(); ++i) game.Step();
  EXPECT_EQ(invariants.fault, "");
  EXPECT_EQ(game.level()->boomNum, 0) << "the first bomb took a piece that had no place";
  EXPECT_EQ(game.level()->boom2Num, 0) << "the second emptied a well";
  EXPECT_EQ(bot.player().counts().bombs, 2);
  EXPECT_TRUE(game.Well(kPlaneE).size() < 40 || game.Well(kPlaneS).size() < 40 ||
              game.Well(kPlaneW).size() < 40 || game.Well(kPlaneN).size() < 40);
}

}  // namespace
}  // namespace cw
