// The scenario runner's contract: skipped lines, frames only through step, the dump, the
// screenshot, clicks, and the errors with their line numbers and exit status.
#include "app/runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/scenario.h"

namespace cw {
namespace {

using testing::RunScenario;

// Comments, a blank line and an indented comment come first, and the run must pass over them. The
// two dumps bracket one step, so the first shows the clocks at frame 0 and the second shows what
// three frames added. Level 2 is chosen because level 1 opens with the instructions, which hold
// the time scale at 0.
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
  // This stops the test on a short run, since indexing `dumps[1]` past the end would be undefined.
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0]["frame"], 0);
  EXPECT_EQ(r.dumps[1]["frame"], 3);
  // 3 frames of 0.5 s give 1.5 s. Both values are exact in binary, so plain equality is enough
  // here.
  EXPECT_EQ(r.dumps[1]["realtime"], 1.5);
  EXPECT_EQ(r.dumps[1]["timeScale"], 1.0);
  EXPECT_EQ(r.dumps[1]["scene"], 1);
  EXPECT_TRUE(r.dumps[1]["log"].is_array());
}

// The second empty step also carries a `dt`, so neither the frame count nor the clock may take it
// up: adding it would give 0.5 s more in the last dump.
TEST(RunnerTest, StepWithZeroFramesRunsNone) {
  auto r = RunScenario(R"({"op":"step","frames":2}
{"op":"step","frames":0}
{"op":"dump"}
{"op":"step","frames":0,"dt":0.5}
{"op":"dump"}
)");
  ASSERT_EQ(r.status, 0) << r.err;
  // Without this count the loop below would pass on an empty list, having checked nothing.
  ASSERT_EQ(r.dumps.size(), 2u);
  for (const auto& d : r.dumps) {
    EXPECT_EQ(d["frame"], 2);
    // A step without `dt` runs at 1/60 s a frame. That fraction is not exact in binary, so the sum
    // is compared as floats with a small tolerance.
    EXPECT_FLOAT_EQ(d["realtime"].get<float>(), 2.0f / 60.0f);
  }
}

// The click is only queued when its line is read. The dump straight after it still shows the panel
// open and time stopped, and the one after a single further frame shows both changed.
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

// A click reaches a button only as a touch at its centre would: a button under another element,
// hidden, or not yet grown in is refused with a line on standard error, and the run goes on.
struct RefusedClick {
  const char* name;
  std::string setup;  // lines before the click
  const char* button;
  // Searched for in the dumped log as well as in standard error.
  const char* why;  // in standard error
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const RefusedClick& c, std::ostream* os) {
  *os << c.name;
}

class RefusedClickTest : public ::testing::TestWithParam<RefusedClick> {};

TEST_P(RefusedClickTest, TheButtonIsNotClickedAndTheRunGoesOn) {
  const RefusedClick& c = GetParam();
  const int clickLine = 1 + static_cast<int>(std::count(c.setup.begin(), c.setup.end(), '\n'));
  // The dumps stand on either side of the click, and the 30 frames between give a wrongly accepted
  // click time to run its handler and show in the second.
  auto r = RunScenario(c.setup + R"({"op":"dump"}
{"op":"click","button":")" +
                       c.button + R"("}
{"op":"step","frames":30}
{"op":"dump"}
)");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[1]["panels"], r.dumps[0]["panels"]) << "no handler ran";
  EXPECT_EQ(r.dumps[1]["game"]["gamePause"], r.dumps[0]["game"]["gamePause"]);
  const std::string where = ":" + std::to_string(clickLine + 1) + ": click: the button ";
  EXPECT_NE(r.err.find(where + c.button), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
  bool logged = false;
  for (const auto& line : r.dumps[1]["log"])
    logged |= line.get<std::string>().find(c.why) != std::string::npos;
  EXPECT_TRUE(logged) << r.dumps[1]["log"].dump();
}

// Places a block in well N on level 2, presses Down, then leaves 200 frames for the game over
// panel to come up.
const std::string kGameOver = R"({"op":"progress","levelNum":2}
{"op":"blocks","well":"N","cells":[[0,11]]}
{"op":"step"}
{"op":"key","key":"Down"}
{"op":"step","frames":200}
)";

// The last case differs from the backdrop case in timing: one frame after Pause the panel is open
// but still without size, whereas 30 frames let it grow.
INSTANTIATE_TEST_SUITE_P(
    Clicks, RefusedClickTest,
    ::testing::Values(
        RefusedClick{"pause under the game over panel", kGameOver, "Pause", "covered by"},
        RefusedClick{"pause under the instructions", "{\"op\":\"step\"}\n", "Pause", "covered by"},
        RefusedClick{"pause under the backdrop of the pause panel",
                     "{\"op\":\"progress\",\"levelNum\":2}\n{\"op\":\"step\"}\n"
                     "{\"op\":\"click\",\"button\":\"Pause\"}\n{\"op\":\"step\",\"frames\":30}\n",
                     "Pause", "covered by"},
        RefusedClick{"resume while playing",
                     "{\"op\":\"progress\",\"levelNum\":2}\n{\"op\":\"step\"}\n", "Resume",
                     "is not shown"},
        RefusedClick{"settings before the pause panel has grown",
                     "{\"op\":\"progress\",\"levelNum\":2}\n{\"op\":\"step\"}\n"
                     "{\"op\":\"click\",\"button\":\"Pause\"}\n{\"op\":\"step\"}\n",
                     "Settings", "no size on the screen"}),
    test::CaseName());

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
  // Zeroed so that a missing or short file fails the comparison instead of reading indeterminate
  // bytes.
  char sig[8] = {};
  in.read(sig, 8);
  // A PNG file starts with the byte 0x89 and then the letters PNG, hence the offset of 1.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

struct BadScript {
  const char* name;
  // A `std::string` because one case holds a NUL byte, at which a plain C string would end; that
  // case passes its length explicitly.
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

// Several numbers are picked for what a careless conversion would make of them:
// 18446744073709551615 is 2^64 - 1 and would wrap to -1, 4294967296 is 2^32 and would wrap to the
// valid cell 0, and 1e39 is beyond the largest float, about 3.4e38.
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
        BadScript{"NulByteAfterTheObject", std::string("{\"op\":\"dump\"}\0{}", 15), "NUL byte"},
        BadScript{"FramesWrappingFrom64Bits", R"({"op":"step","frames":18446744073709551615})",
                  "32-bit range"},
        BadScript{"CellPastInt32", R"({"op":"blocks","well":"N","cells":[[4294967296,0]]})",
                  "whole numbers"},
        BadScript{"LevelZero", R"({"op":"progress","levelNum":0})", "\"levelNum\" must be a level"},
        BadScript{"LevelPastTheLast", R"({"op":"progress","levelNum":1000001})", "1 to 1000000"},
        BadScript{"VolumePastFloat", R"({"op":"progress","volume":1e39})", "\"volume\""},
        BadScript{"UnknownMouseButton",
                  R"({"op":"mouse","action":"down","x":1,"y":1,"button":"middle"})",
                  "unknown button \"middle\""},
        BadScript{"SafeAreaNotFourNumbers", R"({"op":"screen","safeArea":[1,2,3]})",
                  "[left, top, right, bottom]"},
        BadScript{"NegativeSafeArea", R"({"op":"screen","safeArea":[0,-1,0,0]})", "at least 0"},
        BadScript{"PointsOutOfRange", R"({"op":"screen","pixelsPerPoint":-2})", "between 0"}),
    test::CaseName());

// Only the press of the right button is sent, with no release, and one frame follows, so the turn
// must come from the press itself.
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

// Calls the file entry point directly, as the fault here lies in opening the script and not in a
// line of it. The status is the same 2 as for a bad line, and nothing may reach standard output,
// where a reader expects dumps.
TEST(RunnerTest, UnreadableFileGivesStatusTwoWithItsName) {
  std::ostringstream out, err;
  RunnerOptions options{.file = "/nonexistent/scenario.jsonl"};
  EXPECT_EQ(RunScenarioFile(options, out, err), 2);
  EXPECT_NE(err.str().find("/nonexistent/scenario.jsonl"), std::string::npos);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace cw
