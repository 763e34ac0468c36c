// The program as started from a shell: `crosswell` loads no window library for --version, a run
// or the bot; a screenshot loads the pictures module, and only then its libraries; the window's
// commands are handed over to crosswell-window, which loads them. What the loader loads is
// read from its own report (LD_DEBUG=libs).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

using testing::TempDir;

struct Started {
  int status = -1;
  std::string err;  // standard error, the loader's report in it
};

// Runs the program with `arguments` (shell words) and the loader reporting what it loads.
Started Start(const TempDir& dir, const std::string& arguments) {
  const std::string err = dir / "stderr.txt";
  const std::string command = std::string("LD_DEBUG=libs '") + CW_CROSSWELL_BINARY + "' " +
                              arguments + " >/dev/null 2>'" + err + "'";
  Started s;
  const int status = std::system(command.c_str());
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  s.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return s;
}

// The window's libraries that the loader was asked to load, by name.
std::vector<std::string> WindowLibraries(const std::string& report) {
  std::vector<std::string> found;
  for (const char* name : {"libSDL2-2.0", "libSDL2_ttf", "libpulse", "libX11", "libfontconfig",
                           "libfreetype", "libpng16", "libsndfile"})
    if (report.find(std::string("library=") + name) != std::string::npos) found.push_back(name);
  return found;
}

struct HeadlessCase {
  const char* name;
  const char* arguments;  // %s: the scenario file
};

void PrintTo(const HeadlessCase& c, std::ostream* os) {
  *os << c.name;
}

class HeadlessCommandTest : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(HeadlessCommandTest, LoadsNoWindowLibrary) {
  TempDir dir;
  const std::string file = dir / "one_frame.jsonl";
  std::ofstream(file) << "{\"op\":\"step\",\"frames\":1}\n";
  std::string arguments = GetParam().arguments;
  if (auto at = arguments.find("%s"); at != std::string::npos) arguments.replace(at, 2, file);
  Started s = Start(dir, arguments);
  EXPECT_EQ(s.status, 0) << s.err.substr(s.err.size() > 2000 ? s.err.size() - 2000 : 0);
  EXPECT_EQ(WindowLibraries(s.err), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Commands, HeadlessCommandTest,
                         ::testing::Values(HeadlessCase{"version", "--version"},
                                           HeadlessCase{"help", "--help"},
                                           HeadlessCase{"a run", "run %s"},
                                           HeadlessCase{"the bot", "bot --pieces 3 --quiet"}),
                         test::CaseName());

TEST(HeadlessProgramTest, AScreenshotLoadsThePicturesModuleAndWritesThePicture) {
  TempDir dir;
  const std::string file = dir / "shot.jsonl", picture = dir / "shot.png";
  std::ofstream(file) << "{\"op\":\"step\",\"frames\":2}\n{\"op\":\"screenshot\",\"path\":\"" +
                             picture + "\"}\n";
  Started s = Start(dir, "run '" + file + "'");
  ASSERT_EQ(s.status, 0) << s.err.substr(s.err.size() > 2000 ? s.err.size() - 2000 : 0);
  EXPECT_NE(s.err.find("crosswell-pictures.so"), std::string::npos);
  EXPECT_FALSE(WindowLibraries(s.err).empty()) << "the module brings the text and PNG libraries";
  std::ifstream png(picture, std::ios::binary);
  char magic[8] = {};
  png.read(magic, sizeof magic);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(HeadlessProgramTest, TheWindowsCommandsGoToTheWindowProgram) {
  TempDir dir;
  Started s = Start(dir, "replay '" + (dir / "missing.jsonl") + "'");
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.err.find("crosswell: cannot read"), std::string::npos);
  // The loader starts a second program in the same process: the window program, by exec.
  size_t programs = 0;
  for (size_t at = 0; (at = s.err.find("initialize program:", at)) != std::string::npos; ++at)
    ++programs;
  EXPECT_EQ(programs, 2u) << "handed over by exec";
  EXPECT_FALSE(WindowLibraries(s.err).empty());
}

TEST(HeadlessProgramTest, AloneItSaysWhatIsMissingAndRunsWhatNeedsNothingElse) {
  TempDir dir;
  const std::string alone = dir / "crosswell";
  std::filesystem::copy_file(CW_CROSSWELL_BINARY, alone);
  const std::string file = dir / "shot.jsonl";
  std::ofstream(file) << "{\"op\":\"step\",\"frames\":1}\n{\"op\":\"screenshot\",\"path\":\"" +
                             (dir / "shot.png") + "\"}\n";
  auto run = [&](const std::string& arguments) {
    const std::string command =
        "'" + alone + "' " + arguments + " >/dev/null 2>'" + (dir / "err.txt") + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "err.txt");
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                     std::string(std::istreambuf_iterator<char>(in), {})};
  };
  auto [status, err] = run("--size 360x640");  // the window
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("the window program (crosswell-window) is not installed"), std::string::npos)
      << err;
  std::tie(status, err) = run("run '" + file + "'");
  EXPECT_EQ(status, 2) << "a screenshot it cannot make is a fault of the run";
  EXPECT_NE(err.find("the pictures module (crosswell-pictures.so) is not installed"),
            std::string::npos)
      << err;
  EXPECT_EQ(run("--version").first, 0);
}

}  // namespace
}  // namespace cw
