// Scoring of cleared rows: points from the well's coefficient and the combo, the coefficient
// shift and its clamp with the labels, the praise words, and the remaining score.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/game_dump.h"
#include "support/case_name.h"
#include "support/game_fixture.h"
#include "support/play.h"

namespace cw {
namespace {

using testing::DropAndLock;
using testing::Game;
using testing::GameOptions;
using testing::TurnTo;

constexpr int kI = 0, kO = 1;  // template indices

// A game at level 5 (target 250, so the rows below never win it) whose pieces are all I bars.
class ScoringTest : public ::testing::Test {
 protected:
  explicit ScoringTest(int levelNum = 5) : game(GameOptions{.levelNum = levelNum}) {
    game.spawner()->scriptedChoices.assign(20, kI);
  }

  GameManager& gm() { return *game.manager(); }
  std::string Praise() { return gm().getScore00->GetComponent<Text>()->text; }
  bool PraiseShown() { return gm().getScore00->activeSelf(); }
  std::vector<std::string> Labels() {
    return {gm().scoreCoefficientEText->text, gm().scoreCoefficientSText->text,
            gm().scoreCoefficientWText->text, gm().scoreCoefficientNText->text};
  }
  // Clears row 0 of the active well with the next I bar (it fills columns 1 to 4); returns
  // the points the lock earned.
  int ClearOneRow() {
    int plane = game.spawner()->plane;
    game.Blocks(plane, {{0, 0}});
    int before = gm().score;
    EXPECT_TRUE(DropAndLock(game));
    EXPECT_TRUE(game.Well(plane).empty()) << "the row was cleared";
    return gm().score - before;
  }

  Game game;
};

TEST_F(ScoringTest, RowsInOneWellLoseWorthAndTheOtherWellsGainIt) {
  game.Step();
  TurnTo(game, kPlaneE);
  struct Row {
    int plane;
    int points;
    const char* praise;
    std::vector<std::string> labels;
  };
  const Row rows[] = {
      {kPlaneE, 10, "Good!", {"X0.8", "X1.1", "X1.1", "X1.1"}},
      {kPlaneE, 16, "Good!", {"X0.6", "X1.2", "X1.2", "X1.2"}},
      // E falls to 0.4 and is raised to 0.5, taking 0.1 from S and N.
      {kPlaneE, 18, "Good!", {"X0.5", "X1.2", "X1.3", "X1.2"}},
      {kPlaneW, 52, "Excellent!", {"X0.6", "X1.3", "X1.1", "X1.3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.points);
    TurnTo(game, row.plane);
    EXPECT_EQ(ClearOneRow(), row.points);
    EXPECT_EQ(Praise(), row.praise);
    EXPECT_TRUE(PraiseShown());
    EXPECT_EQ(Labels(), row.labels);
  }
  EXPECT_EQ(gm().score, 96);
  EXPECT_EQ(gm().residualScore, 250 - 96);
  EXPECT_EQ(gm().combo, 5.0f);
  // Single precision: W gained 0.1 three times before it scored.
  EXPECT_EQ(gm().scoreCoefficientW, 1.3000001f - 0.2f);
  EXPECT_EQ(gm().scoreCoefficientE, 0.5f + 0.1f);
}

TEST_F(ScoringTest, TwoRowsOfOneLockAreScoredWithARisingCombo) {
  // An O bar fills columns 2 and 3 of rows 0 and 1, completing both.
  game.spawner()->nextTetromino = kO;
  game.Blocks(kPlaneN, {{0, 0}, {1, 0}, {4, 0}, {0, 1}, {1, 1}, {4, 1}});
  game.Step();
  ASSERT_TRUE(DropAndLock(game));
  EXPECT_TRUE(game.Well(kPlaneN).empty());
  EXPECT_EQ(gm().score, 10 + 16);
  EXPECT_EQ(gm().combo, 3.0f);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"X1.2", "X1.2", "X1.2", "X0.6"}));
  EXPECT_EQ(Praise(), "Good!");
}

TEST_F(ScoringTest, ALockThatClearsNothingResetsTheCombo) {
  game.Step();
  gm().combo = 5;
  ASSERT_TRUE(DropAndLock(game));  // lands on the empty floor
  EXPECT_EQ(gm().score, 0);
  EXPECT_EQ(gm().combo, 1.0f);
  // The next bar lands on the first one and completes row 1 with combo 1 again.
  game.Blocks(kPlaneN, {{0, 1}});
  ASSERT_TRUE(DropAndLock(game));
  EXPECT_EQ(gm().score, 10);
  EXPECT_EQ(gm().combo, 2.0f);
}

// The points still needed go below zero once the target is passed, and the win test reads
// them as they are; what the HUD shows of them ("points to go") stops at 0, and the score bar
// is full, also as the runner's dump reads them.
struct RemainderCase {
  const char* name;
  int scoreBefore;  // of a target of 100; the row is worth 10
  int residual;
  const char* shown;
  float fill;
  bool won;
};

void PrintTo(const RemainderCase& c, std::ostream* os) {
  *os << c.name;
}

class RemainderTest : public ScoringTest, public ::testing::WithParamInterface<RemainderCase> {};

TEST_P(RemainderTest, TheShownRemainderStopsAtZeroAndTheBarIsFull) {
  const RemainderCase& c = GetParam();
  game.Step();
  gm().levelScore = 100;
  gm().score = c.scoreBefore;
  EXPECT_EQ(ClearOneRow(), 10);
  game.Step();
  EXPECT_EQ(gm().residualScore, c.residual);
  EXPECT_EQ(gm().residualScoreText->text, c.shown);
  EXPECT_EQ(gm().ScoreLine->fillAmount, c.fill);
  EXPECT_EQ(gm().won(), c.won);
  nlohmann::json dump;
  for (const DumpKey& k : GameDumpKeys(game.engine())) AddDumpValue(dump, k.key, k.value());
  EXPECT_EQ(dump["hud"]["residualScore"], std::string(c.shown));
  EXPECT_EQ(dump["hud"]["scoreFill"], c.fill);
  EXPECT_EQ(dump["game"]["residualScore"], c.residual);
}

INSTANTIATE_TEST_SUITE_P(
    Remainders, RemainderTest,
    ::testing::Values(RemainderCase{"short of the target", 80, 10, "10", 0.9f, false},
                      RemainderCase{"on the target", 90, 0, "0", 1, true},
                      RemainderCase{"past the target", 95, -5, "0", 1, true},
                      RemainderCase{"far past the target", 180, -90, "0", 1, true}),
    test::CaseName());

// Points of one row and the praise they earn ("" for none), from the coefficient and the
// combo set just before the row is scored.
struct PraiseCase {
  const char* name;
  float coefficient;
  float combo;
  int points;
  std::string praise;
};

void PrintTo(const PraiseCase& c, std::ostream* os) {
  *os << c.name;
}

class PraiseTest : public ScoringTest, public ::testing::WithParamInterface<PraiseCase> {};

TEST_P(PraiseTest, PointsRoundHalfToEvenAndChooseThePraise) {
  const PraiseCase& c = GetParam();
  game.Step();
  gm().scoreCoefficientN = c.coefficient;
  gm().combo = c.combo;
  EXPECT_EQ(ClearOneRow(), c.points);
  if (c.praise.empty()) {
    EXPECT_FALSE(PraiseShown());
    EXPECT_FALSE(gm().getScore01->activeSelf());
  } else {
    EXPECT_TRUE(PraiseShown());
    EXPECT_EQ(Praise(), c.praise);
    EXPECT_EQ(gm().getScore01->GetComponent<Text>()->text, c.praise);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PraiseTest,
    ::testing::Values(PraiseCase{"5 points, no praise", 0.5f, 1, 5, ""},
                      PraiseCase{"9 points, no praise", 0.9f, 1, 9, ""},
                      PraiseCase{"10 points, Good", 1, 1, 10, "Good!"},
                      PraiseCase{"twelve and a half round down to 12", 1.25f, 1, 12, "Good!"},
                      PraiseCase{"seventeen and a half round up to 18", 1.75f, 1, 18, "Good!"},
                      PraiseCase{"19 points, Good", 1.9f, 1, 19, "Good!"},
                      PraiseCase{"20 points, Great", 2, 1, 20, "Great!"},
                      PraiseCase{"twenty-two and a half round down to 22", 0.75f, 3, 22, "Great!"},
                      PraiseCase{"39 points, Great", 1.3f, 3, 39, "Great!"},
                      PraiseCase{"40 points, Amazing", 2, 2, 40, "Amazing!"},
                      PraiseCase{"49 points, Amazing", 0.98f, 5, 49, "Amazing!"},
                      PraiseCase{"50 points, Excellent", 1, 5, 50, "Excellent!"},
                      PraiseCase{"60 points, Crazy", 2, 3, 60, "Crazy!"},
                      PraiseCase{"79 points, Crazy", 1.58f, 5, 79, "Crazy!"},
                      PraiseCase{"80 points, Unbelievable", 2, 4, 80, "Unbelievable!"},
                      PraiseCase{"99 points, Unbelievable", 1.98f, 5, 99, "Unbelievable!"},
                      PraiseCase{"100 points, Are You God", 2, 5, 100, "Are You God?"},
                      PraiseCase{"101 points, no praise", 2.02f, 5, 101, ""}),
    test::CaseName());

// The coefficient fix after a row: the bounds are tested once per pass, in the order E, S, W, N.
struct FixCase {
  const char* name;
  float e, s, w, n;  // before the row
  int plane;         // where the row is cleared
  std::vector<std::string> labels;
};

void PrintTo(const FixCase& c, std::ostream* os) {
  *os << c.name;
}

class CoefficientFixTest : public ScoringTest, public ::testing::WithParamInterface<FixCase> {};

TEST_P(CoefficientFixTest, LabelsShowTheFixedCoefficients) {
  const FixCase& c = GetParam();
  game.Step();
  TurnTo(game, c.plane);
  gm().scoreCoefficientE = c.e;
  gm().scoreCoefficientS = c.s;
  gm().scoreCoefficientW = c.w;
  gm().scoreCoefficientN = c.n;
  ClearOneRow();
  EXPECT_EQ(Labels(), c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoefficientFixTest,
    ::testing::Values(
        FixCase{"AboveTwoIsCutToTwo", 1.95f, 1, 1, 1, kPlaneN, {"X2.0", "X1.1", "X1.1", "X0.8"}},
        FixCase{"EveryWellIsCutAtTwo",
                1,
                1.95f,
                1.95f,
                1.95f,
                kPlaneE,
                {"X0.8", "X2.0", "X2.0", "X2.0"}},
        // A well below 0.5 is raised to it and takes 0.1 from each of its two neighbours.
        FixCase{"WBelowTheFloorTakesFromSAndN",
                1,
                1,
                0.6f,
                1,
                kPlaneW,
                {"X1.1", "X1.0", "X0.5", "X1.0"}},
        FixCase{"NBelowTheFloorTakesFromWAndE",
                1,
                1,
                1,
                0.6f,
                kPlaneN,
                {"X1.0", "X1.1", "X1.0", "X0.5"}},
        // S falls below 0.5 and takes 0.1 from E, which is not tested again in this pass.
        FixCase{"LoweredByALaterStepStaysLow",
                0.4f,
                0.6f,
                1,
                1,
                kPlaneS,
                {"X0.4", "X0.5", "X1.0", "X1.1"}}),
    test::CaseName());

}  // namespace
}  // namespace cw
