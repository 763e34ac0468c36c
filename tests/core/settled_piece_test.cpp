// A settled piece is the holder of its blocks under the hub. Once the last of them is cleared,
// and the clear effects that its own routines run are over, it goes: a long game does not keep
// an empty object for every piece it ever locked. Until then nothing about it changes.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/core_support.h"

namespace cw {
namespace {

using testing::Game;
using testing::Named;
using testing::Release;
using testing::StepUntil;

bool HubHolds(Game& game, const GameObject* piece) {
  const auto& children = game.hub()->transform().Children();
  return std::any_of(children.begin(), children.end(),
                     [&](const Transform* t) { return &t->gameObject() == piece; });
}

TEST(SettledPieceTest, GoesOnceItsBlocksAreClearedAndItsEffectsAreOver) {
  Game game;
  game.Blocks(kPlaneN, {{0, 0}});
  Prefab prefab = testing::QuickPiece(testing::kIBlocks);  // columns 1 to 4: fills row 0
  TetrisBlock* piece = Release(game, testing::kQuickDt, &prefab);
  Ref<GameObject> ref = &piece->gameObject();
  ASSERT_GT(StepUntil(game, testing::kQuickDt, [&] { return !piece->enabled; }), 0);
  EXPECT_TRUE(game.Well(kPlaneN).empty());
  ASSERT_TRUE(ref) << "its clear effects are still running";
  EXPECT_TRUE(HubHolds(game, ref.Get()));
  EXPECT_EQ(ref->transform().ChildCount(), 0);
  game.Step(12, 1.0 / 16);  // 0.75 s of real time: the bursts are not over yet
  ASSERT_TRUE(ref);
  EXPECT_EQ(Named(game.engine(), "ClearBurst").size(), 5u);
  game.Step(2, 1.0 / 16);
  EXPECT_TRUE(Named(game.engine(), "ClearBurst").empty());
  EXPECT_FALSE(ref);
}

TEST(SettledPieceTest, StaysWhileABlockIsLeftAndGoesWhenAnotherLockClearsIt) {
  Game game;
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {3, 0}, {4, 0}});
  Prefab prefab = testing::QuickPiece(testing::kDominoBlocks);  // column 2, two rows
  TetrisBlock* first = Release(game, testing::kQuickDt, &prefab);
  Ref<GameObject> ref = &first->gameObject();
  ASSERT_GT(StepUntil(game, testing::kQuickDt, [&] { return !first->enabled; }), 0);
  EXPECT_EQ(game.Well(kPlaneN), (testing::Cells{{2, 0}})) << "its upper block came down";
  EXPECT_TRUE(HubHolds(game, ref.Get()));
  EXPECT_EQ(ref->transform().ChildCount(), 1);

  // Row 0 is filled again around it; the next piece lands on it about a second later (its
  // clear effects are over by then) and its lock clears that row.
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {3, 0}, {4, 0}});
  ASSERT_TRUE(game.StepUntilPiece());
  ASSERT_TRUE(ref);
  TetrisBlock* second = game.piece();
  ASSERT_NE(second, first);
  ASSERT_GT(StepUntil(game, testing::kQuickDt, [&] { return !second->enabled; }), 0);
  EXPECT_EQ(game.Well(kPlaneN), (testing::Cells{{2, 0}, {2, 1}}));
  EXPECT_FALSE(ref) << "its last block went in that lock, and nothing of its own was running";
}

}  // namespace
}  // namespace cw
