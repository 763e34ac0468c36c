// The scenario runner's contract: skipped lines, frames only through step, the dump, the
// screenshot, clicks, and the errors with their line numbers and exit status.
#include "app/runner.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace cw {
namespace {

using testing::RunScenario;

TEST(RunnerTest, StepsFramesAndDumpsTheClocks) {
  auto r = RunScenario(
      "# a comment\n"
      "\n"
      "   # an indented comment\n"
      R"({"op":"progress","levelNum":2})"
      "\n"
      R"({"op":"dump"})"
      "\n"
      R"({"op":"step","frames":3,"dt":0.5})"
      "\n"
      R"({"op":"dump"})"
      "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0]["frame"], 0);
  EXPECT_EQ(r.dumps[1]["frame"], 3);
  EXPECT_EQ(r.dumps[1]["realtime"], 1.5);
  EXPECT_EQ(r.dumps[1]["timeScale"], 1.0);
  EXPECT_EQ(r.dumps[1]["scene"], 1);
  EXPECT_TRUE(r.dumps[1]["log"].is_array());
}

TEST(RunnerTest, AClickRunsItsHandlersInTheNextFrame) {
  // Level 1 opens with the instructions; their button lets the game run.
  auto r = RunScenario(R"({"op":"step"}
{"op":"click","button":"Read"}
{"op":"dump"}
{"op":"step"}
{"op":"dump"}
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dumps[0]["panels"]["instructions"], true);
  EXPECT_EQ(r.dumps[0]["timeScale"], 0.0);
  EXPECT_EQ(r.dumps[1]["panels"]["instructions"], false);
  EXPECT_EQ(r.dumps[1]["timeScale"], 1.0);
}

TEST(RunnerTest, ScreenshotWritesAPng) {
  testing::TempDir dir;
  std::string png = dir / "shot.png";
  auto r = RunScenario(R"({"op":"step","frames":2}
{"op":"screenshot","path":")" +
                           png + R"("}
)",
                       RunnerOptions{.width = 270, .height = 480});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(png, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

struct BadScript {
  const char* name;
  std::string script;
  std::string message;  // expected in standard error
};

void PrintTo(const BadScript& c, std::ostream* os) {
  *os << c.name;
}

class RunnerErrorTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(RunnerErrorTest, StopsWithTheLineNumberAndStatusTwo) {
  const BadScript& c = GetParam();
  auto r = RunScenario(R"({"op":"dump"})"
                       "\n" +
                       c.script +
                       "\n"
                       R"({"op":"dump"})"
                       "\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.dumps.size(), 1u) << "the run stops at the bad line";
  EXPECT_NE(r.err.find(":2: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RunnerErrorTest,
    ::testing::Values(
        BadScript{"NotJson", "{op: step}", "not valid JSON"},
        BadScript{"NotAnObject", "[1,2]", "JSON object"},
        BadScript{"NoOp", R"({"frames":1})", "missing field \"op\""},
        BadScript{"UnknownOp", R"({"op":"fly"})", "unknown op \"fly\""},
        BadScript{"FramesNotANumber", R"({"op":"step","frames":"3"})", "\"frames\""},
        BadScript{"FramesFraction", R"({"op":"step","frames":1.5})", "whole number"},
        BadScript{"NegativeFrames", R"({"op":"step","frames":-1})", "negative"},
        BadScript{"UnknownKey", R"({"op":"key","key":"X"})", "unknown key"},
        BadScript{"TouchWithoutPoint", R"({"op":"touch","phase":"began","x":5})",
                  "missing field \"y\""},
        BadScript{"UnknownPhase", R"({"op":"touch","phase":"hover","x":1,"y":1})", "unknown phase"},
        BadScript{"UnknownButton", R"({"op":"click","button":"Nope"})", "no button named"},
        BadScript{"FocusNotBool", R"({"op":"focus","focused":1})", "true or false"},
        BadScript{"BadScene", R"({"op":"load","scene":7})", "0 or 1"},
        BadScript{"UnknownMouseButton",
                  R"({"op":"mouse","action":"down","x":1,"y":1,"button":"middle"})",
                  "unknown button \"middle\""},
        BadScript{"SafeAreaNotFourNumbers", R"({"op":"screen","safeArea":[1,2,3]})",
                  "[left, top, right, bottom]"},
        BadScript{"NegativeSafeArea", R"({"op":"screen","safeArea":[0,-1,0,0]})", "at least 0"},
        BadScript{"PointsOutOfRange", R"({"op":"screen","pixelsPerPoint":-2})", "between 0"}),
    [](const ::testing::TestParamInfo<BadScript>& p) { return std::string(p.param.name); });

TEST(RunnerTest, TheRightButtonAndEnterReachTheGame) {
  // Level 1's instructions: Enter presses Let's play; then a right-click turns the hub.
  auto r = RunScenario(R"({"op":"progress","levelNum":1}
{"op":"step","frames":30}
{"op":"key","key":"Enter"}
{"op":"step","frames":2}
{"op":"mouse","action":"down","button":"right","x":540,"y":1500}
{"op":"step"}
{"op":"dump"}
)");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["panels"]["instructions"], false);
  EXPECT_EQ(r.dumps[0]["spawner"]["plane"], 3);
}

TEST(RunnerTest, UnreadableFileGivesStatusTwoWithItsName) {
  std::ostringstream out, err;
  RunnerOptions options{.file = "/nonexistent/scenario.jsonl"};
  EXPECT_EQ(RunScenarioFile(options, out, err), 2);
  EXPECT_NE(err.str().find("/nonexistent/scenario.jsonl"), std::string::npos);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace cw
