// The spawner: which template each piece and preview comes from, the waiting preview, the
// hand-over from a release request to the next falling piece, pauses, and the "Block" tag.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/game_fixture.h"

namespace cw {
namespace {

using testing::Game;

constexpr double kFrame = 1.0 / 64;
constexpr Vec3 kSpawnPoint{2, 15, 0};
constexpr Vec3 kSpawnerPosition{8.4f, 16.2f, 0};

enum Template { kI, kO, kT, kS, kZ, kJ, kL };
const char* const kNames[] = {"I", "O", "T", "S", "Z", "J", "L"};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Degrees of a rotation about +z, and that it turns about z alone.
float TiltZ(const Transform& t) {
  Vec3 e = t.EulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-3);
  EXPECT_NEAR(e.y, 0, 1e-3);
  return e.z > 180 ? e.z - 360 : e.z;
}

class SpawnerTest : public ::testing::Test {
 protected:
  SpawnTetromino& spawner() { return *g.spawner(); }
  GameObject* preview() { return spawner().newTetrominoInstance.Get(); }
  GameObject& holder() { return *g.engine().Find("NextHolder"); }
  // Children of the preview holder that are not on their way out.
  std::vector<GameObject*> Previews() {
    std::vector<GameObject*> out;
    for (Transform* c : holder().transform().Children())
      if (!c->gameObject().destroyPending()) out.push_back(&c->gameObject());
    return out;
  }
  std::string FallingName() { return g.piece() ? g.piece()->gameObject().name() : ""; }
  // Removes the falling piece as the first bomb does and waits for the next one.
  void Release() {
    g.piece()->DestroySelf();
    for (int i = 0; i < 64 && !g.piece(); ++i) g.Step(1, kFrame);
    ASSERT_NE(g.piece(), nullptr);
  }

  Game g;
};

// ---- Which template ----------------------------------------------------------------------

struct FirstPiece {
  const char* name;
  int sceneIndex;  // what the scene puts in nextTetromino; -1: nothing
  const char* templateName;
};

void PrintTo(const FirstPiece& c, std::ostream* os) {
  *os << c.name;
}

class FirstPieceTest : public SpawnerTest, public ::testing::WithParamInterface<FirstPiece> {};

TEST_P(FirstPieceTest, IsTheTemplateTheSceneNamesAtTheSpawnPoint) {
  if (GetParam().sceneIndex >= 0) spawner().nextTetromino = GetParam().sceneIndex;
  g.Step(1, kFrame);
  TetrisBlock* piece = g.piece();
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->gameObject().name(), GetParam().templateName);
  EXPECT_EQ(piece->transform().Position(), kSpawnPoint);
  EXPECT_EQ(piece->transform().Rotation(), Quat::Identity());
  EXPECT_EQ(piece->transform().Parent(), nullptr);
  EXPECT_TRUE(piece->gameObject().CompareTag("Block"));
}

INSTANTIATE_TEST_SUITE_P(Spawner, FirstPieceTest,
                         ::testing::Values(FirstPiece{"NoneNamedGivesI", -1, "I"},
                                           FirstPiece{"L", kL, "L"}, FirstPiece{"S", kS, "S"}),
                         test::CaseName());

TEST_F(SpawnerTest, PreviewFollowsTheScriptedChoiceAndIsReleasedNext) {
  spawner().scriptedChoices = {kJ, kZ};
  g.Step(2, kFrame);
  ASSERT_NE(preview(), nullptr);
  EXPECT_EQ(preview()->name(), "J");
  EXPECT_EQ(spawner().nextTetromino, kJ);
  Release();
  EXPECT_EQ(FallingName(), "J");
  EXPECT_EQ(preview()->name(), "Z");
}

TEST_F(SpawnerTest, EveryReleasedPieceIsTheTemplateItsPreviewShowed) {
  g.Step(2, kFrame);
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(preview(), nullptr);
    std::string shown = preview()->name();
    EXPECT_EQ(shown, kNames[spawner().nextTetromino]);
    Release();
    EXPECT_EQ(FallingName(), shown);
  }
}

TEST_F(SpawnerTest, RandomChoicesReachEveryTemplateAndNoOther) {
  g.Step(1, kFrame);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    spawner().DeleteOldNextTetromino();
    spawner().NextTetromino();
    seen.insert(spawner().nextTetromino);
    ASSERT_EQ(preview()->name(), kNames[spawner().nextTetromino]);
  }
  EXPECT_EQ(seen, (std::set<int>{kI, kO, kT, kS, kZ, kJ, kL}));
}

TEST_F(SpawnerTest, WithASingleTemplateEveryPieceAndPreviewIsIt) {
  spawner().tetrominoes = {PieceTemplates()[kT]};
  g.Step(2, kFrame);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(FallingName(), "T");
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->name(), "T");
    EXPECT_EQ(spawner().nextTetromino, 0);
    Release();
  }
}

// ---- The waiting preview -----------------------------------------------------------------

TEST_F(SpawnerTest, PreviewWaitsAtTheSpawnerSwitchedOff) {
  g.Step(2, kFrame);
  GameObject* p = preview();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Previews(), (std::vector<GameObject*>{p}));
  ExpectNear(p->transform().Position(), kSpawnerPosition);
  ExpectNear(p->transform().LossyScale(), {0.7f, 0.7f, 0.7f});
  EXPECT_EQ(p->transform().Rotation(), Quat::Identity());
  EXPECT_FALSE(p->CompareTag("Block"));
  auto* block = p->GetComponent<TetrisBlock>();
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->enabled);
  TetrisBlock* falling = g.piece();

  // Two seconds of play with keys, taps and sideways drags (the falling piece does not lock
  // meanwhile): the preview never falls, reacts or registers guide lines.
  for (int i = 0; i < 8; ++i) {
    g.Key(Key::Q);
    g.TouchPhase(TouchPhase::Began, 540, 960);
    g.Step(1, kFrame);
    g.TouchPhase(TouchPhase::Moved, 540 - 200, 960 + 100);
    g.Step(1, kFrame);
    g.TouchPhase(TouchPhase::Ended, 540 - 200, 960 + 100);
    g.Step(14, kFrame);
  }
  ASSERT_EQ(g.piece(), falling);
  ASSERT_EQ(preview(), p);
  ExpectNear(p->transform().Position(), kSpawnerPosition);
  EXPECT_FALSE(block->started());
  EXPECT_EQ(g.lines()->startPoints.size(), 4u);  // the falling piece's blocks only
}

// ---- The hand-over -----------------------------------------------------------------------

TEST_F(SpawnerTest, ReleaseGlidesThePreviewInAndReplacesItAfterThreeTenths) {
  // Frames of 1/32 s: 0.25 s is frame 8; 0.3 s falls within frame 10.
  constexpr double kStep = 1.0 / 32;
  spawner().scriptedChoices = {kL, kZ};
  g.Step(2, kFrame);
  Ref<GameObject> gliding = preview();
  ASSERT_TRUE(gliding);
  g.piece()->DestroySelf();

  // 0.1875 s: tilting, and on its way; eased out, three quarters of the glide's time have
  // covered 15/16 of the way.
  g.Step(6, kStep);
  ExpectNear(gliding->transform().Position(), {2.4f, 15.075f, 0}, 1e-3f);
  EXPECT_GT(TiltZ(gliding->transform()), 1);
  EXPECT_LT(TiltZ(gliding->transform()), 7);
  EXPECT_EQ(g.piece(), nullptr);
  g.Step(1, kStep);  // 0.21875 s: tilted
  EXPECT_NEAR(TiltZ(gliding->transform()), 7, 1e-3);
  g.Step(1, kStep);  // 0.25 s: arrived at full size, still tilted
  ExpectNear(gliding->transform().Position(), kSpawnPoint);
  ExpectNear(gliding->transform().LossyScale(), {1, 1, 1});
  EXPECT_NEAR(TiltZ(gliding->transform()), 7, 1e-3);
  g.Step(1, kStep);  // 0.28125 s: turning back, no piece yet
  EXPECT_GT(TiltZ(gliding->transform()), 0.1f);
  EXPECT_LT(TiltZ(gliding->transform()), 7);
  EXPECT_EQ(g.piece(), nullptr);
  EXPECT_TRUE(g.engine().FindWithTag("Block").empty());

  g.Step(1, kStep);  // 0.3125 s: released
  TetrisBlock* piece = g.piece();
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(&piece->gameObject(), gliding.Get());
  EXPECT_EQ(piece->gameObject().name(), "L");
  EXPECT_EQ(piece->transform().Position(), kSpawnPoint);
  EXPECT_EQ(piece->transform().Rotation(), Quat::Identity());
  EXPECT_EQ(piece->transform().LossyScale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(g.engine().FindWithTag("Block").size(), 1u);
  EXPECT_FALSE(gliding);  // removed
  ASSERT_NE(preview(), nullptr);
  EXPECT_EQ(preview()->name(), "Z");
  EXPECT_EQ(Previews(), (std::vector<GameObject*>{preview()}));
  ExpectNear(preview()->transform().Position(), kSpawnerPosition);
  ExpectNear(preview()->transform().LossyScale(), {0.7f, 0.7f, 0.7f});
}

TEST_F(SpawnerTest, PauseHoldsAPendingGlideAndRelease) {
  g.Step(2, kFrame);
  Ref<GameObject> gliding = preview();
  g.piece()->DestroySelf();
  double requested = g.engine().time().timeAsDouble();
  g.Step(6, kFrame);
  g.Click("Pause");
  g.Step(2, kFrame);
  ASSERT_EQ(g.engine().time().timeScale(), 0);
  Vec3 held = gliding->transform().Position();
  g.Step(120, kFrame);
  EXPECT_EQ(gliding->transform().Position(), held);
  EXPECT_EQ(g.piece(), nullptr);

  g.Click("Resume");
  g.Step(1, kFrame);
  while (!g.piece()) {
    ASSERT_LT(g.engine().time().timeAsDouble() - requested, 0.35);
    g.Step(1, kFrame);
  }
  double waited = g.engine().time().timeAsDouble() - requested;
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 0.3 + kFrame);
}

TEST_F(SpawnerTest, NoPieceBearsTheBlockTagBetweenALockAndTheRelease) {
  g.Step(2, kFrame);
  Ref<TetrisBlock> first = g.piece();
  // A quick swipe down: drop mode, no turn.
  g.TouchPhase(TouchPhase::Began, 540, 960);
  g.Step(1, kFrame);
  g.TouchPhase(TouchPhase::Moved, 540, 600);
  g.Step(1, kFrame);
  g.TouchPhase(TouchPhase::Ended, 540, 600);
  g.Step(1, kFrame);
  for (int i = 0; i < 300 && first->enabled; ++i) g.Step(1, kFrame);
  ASSERT_FALSE(first->enabled);  // locked
  EXPECT_TRUE(first->gameObject().CompareTag("Untagged"));
  int frames = 0;
  while (!g.piece()) {
    EXPECT_TRUE(g.engine().FindWithTag("Block").empty());
    g.Step(1, kFrame);
    ASSERT_LT(++frames, 64);
  }
  EXPECT_GE(frames, 18);  // about 0.3 s
  EXPECT_EQ(g.engine().FindWithTag("Block").size(), 1u);
}

// ---- Requests without a preview, and more than one request ------------------------------

TEST_F(SpawnerTest, RequestWithoutAPreviewStillReleasesThePiece) {
  spawner().scriptedChoices = {kO, kS};
  g.Step(2, kFrame);
  g.engine().Destroy(*preview());
  g.Step(1, kFrame);
  ASSERT_EQ(preview(), nullptr);
  g.engine().Destroy(g.piece()->gameObject());
  g.Step(1, kFrame);
  spawner().StartNewTetrominoProcess();
  for (int i = 0; i < 64 && !g.piece(); ++i) g.Step(1, kFrame);
  EXPECT_EQ(FallingName(), "O");
  ASSERT_NE(preview(), nullptr);
  EXPECT_EQ(preview()->name(), "S");
  EXPECT_EQ(Previews(), (std::vector<GameObject*>{preview()}));
}

TEST_F(SpawnerTest, EveryRequestReleasesOnePiece) {
  g.Step(2, kFrame);
  g.engine().Destroy(g.piece()->gameObject());
  spawner().StartNewTetrominoProcess();
  spawner().StartNewTetrominoProcess();
  g.Step(24, kFrame);
  EXPECT_EQ(g.engine().FindWithTag("Block").size(), 2u);
  // A preview already on its way out is not removed a second time: one preview is left.
  ASSERT_NE(preview(), nullptr);
  EXPECT_EQ(Previews(), (std::vector<GameObject*>{preview()}));
}

}  // namespace
}  // namespace cw
