// Reference pictures of the game: each case plays a scenario, draws the frame with the software
// renderer and compares it with a picture kept in tests/references/, within a tolerance that
// forgives small differences at the edges of shapes and glyphs. A change that breaks the look
// shows up here. To accept a new look on purpose, run the suite with CW_UPDATE_REFERENCES=1,
// look at the pictures it writes, and commit them.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "backend/png_writer.h"
#include "support/case_name.h"
#include "support/png_image.h"
#include "support/scenario.h"

namespace cw {
namespace {

using testing::RgbaImage;

// Turns a table of scripted game sessions into parameterised tests, one for each entry. The script
// text passes through one placeholder, SHOT, which the test swaps for a file path before the run,
// so the picture comes back through the file system and not through memory. From there the run
// either replaces the stored reference or is measured against it by two figures, the share of
// clearly changed pixels and the average change. An entry's name ties the steps together: it is
// the file stem of the fresh shot, of the reference and of the copy kept after a failure, so two
// entries must not share one.
struct Picture {
  const char* name;
  int scene;
  std::string script;  // ends with a screenshot to "SHOT"
  // Entries that leave these out are drawn at 540 x 960; one that needs another size gives both
  // numbers after its script.
  int width = 540, height = 960;
};

// A partly filled board shared by three cases. It takes no screenshot itself, so whatever is
// joined after it must supply the SHOT line, and its closing newline keeps the next operation on a
// line of its own.
const std::string kBoard =
    R"({"op":"blocks","well":"N","cells":[[0,0],[1,0],[2,0],[3,0],[0,1],[1,1],[3,1],[4,1],[0,2]]}
{"op":"blocks","well":"W","cells":[[0,0],[1,0],[2,0],[3,0],[4,1],[0,1],[1,2]]}
{"op":"blocks","well":"S","cells":[[0,0],[1,0],[2,0],[4,0]]}
{"op":"blocks","well":"E","cells":[[4,0],[3,0],[2,0],[4,1],[1,0]]}
)";

// A level lost: a piece dropped onto a stack that reaches the line.
const std::string kLoss = R"({"op":"progress","levelNum":2}
{"op":"blocks","well":"N","cells":[[0,0],[1,0],[2,0],[3,0],[0,1],[1,1],[2,1],[3,1],[0,2],[1,2],[2,2],[3,2],[0,3],[1,3],[2,3],[3,3],[0,4],[1,4],[2,4],[3,4],[0,5],[1,5],[2,5],[3,5],[0,6],[1,6],[2,6],[3,6],[0,7],[1,7],[2,7],[3,7],[0,8],[1,8],[2,8],[3,8],[0,9],[1,9],[2,9],[3,9],[0,10],[1,10],[2,10],[3,10]]}
{"op":"step","frames":2}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"screenshot","path":"SHOT"}
)";

// The About panel, from the settings.
const std::string kAbout = R"({"op":"progress","levelNum":2}
{"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"About"}
{"op":"step","frames":20}
{"op":"screenshot","path":"SHOT"}
)";

// The entries join kBoard, kLoss and kAbout at start-up, which works because those strings are
// defined earlier in the same source file and so are initialised first. Frame counts are part of
// the expected look: clear_mid_flash takes its shot 82 frames after the key press, and another
// count could catch a different moment of the animation. about_large replays the script of about
// at twice the width and height.
const Picture kPictures[] = {
    {"game_in_progress", 1,
     R"({"op":"progress","levelNum":3}
{"op":"pieces","sequence":["T"]}
)" + kBoard +
         R"({"op":"step","frames":150}
{"op":"key","key":"Down"}
{"op":"step","frames":6}
{"op":"screenshot","path":"SHOT"}
)"},
    {"clear_mid_flash", 1,
     R"({"op":"progress","levelNum":3}
{"op":"blocks","well":"N","cells":[[0,0]]}
{"op":"blocks","well":"W","cells":[[0,0],[1,0],[3,0],[4,0],[0,1],[4,1]]}
{"op":"step","frames":90}
{"op":"key","key":"Down"}
{"op":"step","frames":82}
{"op":"screenshot","path":"SHOT"}
)"},
    {"instructions", 1, R"({"op":"progress","levelNum":1}
{"op":"step","frames":30}
{"op":"screenshot","path":"SHOT"}
)"},
    {"pause", 1, R"({"op":"progress","levelNum":2}
{"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"screenshot","path":"SHOT"}
)"},
    {"settings", 1, R"({"op":"progress","levelNum":2}
{"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"screenshot","path":"SHOT"}
)"},
    {"how_to_score", 1, R"({"op":"progress","levelNum":2}
{"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Tutorial"}
{"op":"step","frames":2}
{"op":"screenshot","path":"SHOT"}
)"},
    {"game_over", 1, kLoss},
    // The same loss for a player with bests: nothing new, and the totals line.
    {"game_over_with_bests", 1,
     R"({"op":"stats","gamesPlayed":41,"levelsWon":12,"piecesPlaced":2210,"rowsCleared":904,"bombsUsed":6,"bestLevel":13,"bestScore":640,"bestRows":31,"bestCombo":11}
)" + kLoss},
    {"win", 1,
     R"({"op":"progress","levelNum":1}
{"op":"pieces","sequence":["I","I","O"]}
{"op":"blocks","well":"N","cells":[[0,0]]}
{"op":"blocks","well":"W","cells":[[0,0]]}
{"op":"blocks","well":"S","cells":[[0,0]]}
{"op":"step","frames":2}
{"op":"click","button":"Read"}
{"op":"step"}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Q"}
{"op":"step","frames":12}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Q"}
{"op":"step","frames":12}
{"op":"key","key":"Down"}
{"op":"step","frames":120}
{"op":"screenshot","path":"SHOT"}
)"},
    {"reset_confirmation", 1, R"({"op":"progress","levelNum":2}
{"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Settings"}
{"op":"step","frames":20}
{"op":"click","button":"Reset"}
{"op":"step","frames":20}
{"op":"screenshot","path":"SHOT"}
)"},
    {"about", 1, kAbout},
    {"about_large", 1, kAbout, 1080, 1920},
    {"win_and_game_over", 1,
     R"({"op":"progress","levelNum":1}
{"op":"pieces","sequence":["O","O"]}
{"op":"blocks","well":"N","cells":[[0,0]]}
{"op":"blocks","well":"W","cells":[[0,0],[1,0],[4,0],[0,1],[1,1],[4,1],[0,2],[0,3],[0,4],[0,5],[0,6],[0,7],[0,8],[0,9],[0,10],[0,11],[0,12],[0,13]]}
{"op":"step","frames":2}
{"op":"click","button":"Read"}
{"op":"step"}
{"op":"key","key":"Down"}
{"op":"step","frames":100}
{"op":"key","key":"Q"}
{"op":"step","frames":12}
{"op":"key","key":"Down"}
{"op":"step","frames":120}
{"op":"screenshot","path":"SHOT"}
)"},
    {"desktop_instructions", 1, R"({"op":"screen","touch":false,"pixelsPerPoint":1}
{"op":"progress","levelNum":1}
{"op":"step","frames":30}
{"op":"screenshot","path":"SHOT"}
)"},
    {"wide_window", 1,
     R"({"op":"screen","touch":false,"pixelsPerPoint":1}
{"op":"progress","levelNum":3}
{"op":"pieces","sequence":["T"]}
)" + kBoard +
         R"({"op":"step","frames":150}
{"op":"key","key":"Down"}
{"op":"step","frames":6}
{"op":"screenshot","path":"SHOT"}
)",
     960, 540},
    {"phone_sideways", 1,
     R"({"op":"screen","pixelsPerPoint":1,"safeArea":[47,0,47,21]}
{"op":"progress","levelNum":3}
)" + kBoard +
         R"({"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":30}
{"op":"screenshot","path":"SHOT"}
)",
     844, 390},
    {"start", 0, R"({"op":"step","frames":10}
{"op":"screenshot","path":"SHOT"}
)"},
    {"records", 1,
     R"({"op":"stats","gamesPlayed":41,"levelsWon":12,"piecesPlaced":2210,"rowsCleared":904,"bombsUsed":6,"bestLevel":13,"bestScore":640,"bestRows":31,"bestCombo":11}
{"op":"progress","levelNum":2}
{"op":"step","frames":90}
{"op":"click","button":"Pause"}
{"op":"step","frames":20}
{"op":"click","button":"Records"}
{"op":"step","frames":20}
{"op":"screenshot","path":"SHOT"}
)"},
    {"records_from_start", 0,
     R"({"op":"stats","gamesPlayed":1234567,"levelsWon":12,"piecesPlaced":2210,"rowsCleared":904,"bombsUsed":6,"bestLevel":13,"bestScore":640,"bestRows":31,"bestCombo":11}
{"op":"step","frames":10}
{"op":"click","button":"Records"}
{"op":"step","frames":20}
{"op":"screenshot","path":"SHOT"}
)",
     1080, 1920},
    {"under_age", 0, R"({"op":"store","ageRange":16,"remainingTime":0}
{"op":"step","frames":2}
{"op":"click","button":"Start"}
{"op":"step","frames":150}
{"op":"screenshot","path":"SHOT"}
)"},
    {"under_eight", 0, R"({"op":"store","ageRange":0,"remainingTime":0}
{"op":"step","frames":2}
{"op":"click","button":"Start"}
{"op":"step","frames":150}
{"op":"screenshot","path":"SHOT"}
)"},
};

// Built on the source folder, so the result does not depend on the directory the tests are started
// from.
std::string ReferencePath(const std::string& name) {
  return std::string(CW_SOURCE_DIR) + "/tests/references/" + name + ".png";
}

// Share of pixels whose largest channel difference exceeds `threshold`, and the mean
// absolute difference over every channel.
void Compare(const RgbaImage& a, const RgbaImage& b, int threshold, double& differing,
             double& mean) {
  size_t over = 0;
  double sum = 0;
  // Walks four bytes, one RGBA pixel, at a time. The bound comes from `a` alone, so `b` must hold
  // at least as many bytes, and `a` must not be empty because its size is the divisor below.
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c) {
      int d = std::abs(static_cast<int>(a.rgba[i + c]) - static_cast<int>(b.rgba[i + c]));
      worst = std::max(worst, d);
      sum += d;
    }
    // A pixel counts once however many of its channels are off. With a threshold of 40,
    // differences of (41,0,0,0) count and add 41 to the sum, while (40,40,40,0) do not count yet
    // still add 120.
    if (worst > threshold) ++over;
  }
  // The two results have different divisors: 400 pixels give 400 here but 1600 channel values for
  // the mean.
  differing = static_cast<double>(over) / static_cast<double>(a.rgba.size() / 4);
  mean = sum / static_cast<double>(a.rgba.size());
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as Picture.
void PrintTo(const Picture& p, std::ostream* os) {
  *os << p.name;
}

class ReferenceImageTest : public ::testing::TestWithParam<Picture> {};

TEST_P(ReferenceImageTest, LooksAsItDid) {
  const Picture& p = GetParam();
  testing::TempDir dir;
  std::string shot = dir / (std::string(p.name) + ".png");
  std::string script = p.script;
  // Works on a copy, as the parameter is const. Only the first SHOT is replaced, and a script
  // without one makes replace throw std::out_of_range.
  script.replace(script.find("SHOT"), 4, shot);
  auto r = testing::RunScenario(
      script, RunnerOptions{.scene = p.scene, .width = p.width, .height = p.height});
  // Checked before the picture is read, so a failed run reports its own error text and not just an
  // unreadable file.
  ASSERT_EQ(r.status, 0) << r.err;
  RgbaImage got;
  ASSERT_TRUE(testing::ReadPng(shot, got));

  std::string reference = ReferencePath(p.name);
  const char* update = std::getenv("CW_UPDATE_REFERENCES");
  // Only the exact value 1 switches updating on. This comes before the reference is read, so a new
  // entry can create its first picture, and after the shot has been decoded, so a broken run does
  // not overwrite a reference.
  if (update && std::string(update) == "1") {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    // Returns from the test here, so an updating run is reported as skipped and compares nothing.
    GTEST_SKIP() << "wrote " << reference;
  }
  RgbaImage want;
  ASSERT_TRUE(testing::ReadPng(reference, want))
      << "no reference picture " << reference << " (run with CW_UPDATE_REFERENCES=1)";
  // Compare indexes both buffers by the size of the first, so pictures of different sizes must
  // stop here.
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  double differing, mean;
  // Either limit fails the case. At 540 x 960 there are 518400 pixels, so 0.5% allows 2592 of them
  // to differ by more than 40 in some channel. The mean catches what that count misses: a shift of
  // 10 in red, green and blue everywhere counts no pixel, but with equal alpha gives a mean of
  // 7.5.
  Compare(got, want, 40, differing, mean);
  // Keep the new picture beside the build for a look when it fails.
  if (differing > 0.005 || mean > 1.5) {
    std::string kept = std::string(CW_SOURCE_DIR) + "/artifacts/" + p.name + ".png";
    // copy_file does not create missing folders; this call does, and it accepts one that already
    // exists.
    std::filesystem::create_directories(std::string(CW_SOURCE_DIR) + "/artifacts");
    std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    // The share is a fraction, so 0.0062 is printed as 0.62%.
    ADD_FAILURE() << p.name << ": " << differing * 100 << "% of pixels differ, mean difference "
                  << mean << " (the new picture is in " << kept << ")";
  }
}

// A new entry in kPictures becomes a test without further registration, but fails until an
// updating run has written its reference.
INSTANTIATE_TEST_SUITE_P(Pictures, ReferenceImageTest, ::testing::ValuesIn(kPictures),
                         test::CaseName());

}  // namespace
}  // namespace cw
