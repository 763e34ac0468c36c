// The program as a player starts it, `crosswell` with no subcommand: with no display it says
// so at once and names what runs without one; under a display too small for the window asked
// (Xvfb, 1280 x 1024), it says that the window came out smaller.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/temp_dir.h"

namespace cw {
namespace {

struct ProgramRun {
  int status = -1;  // exit status; 124 when `timeout` had to stop it
  std::string stderrText;
};

// Runs `command` (a shell line) with its standard error kept.
ProgramRun RunShell(const testing::TempDir& dir, const std::string& command) {
  const std::string err = dir / "stderr.txt";
  ProgramRun run;
  int status = std::system((command + " 2>'" + err + "' >/dev/null").c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  std::ostringstream text;
  text << in.rdbuf();
  run.stderrText = text.str();
  return run;
}

TEST(WindowProgramTest, WithoutADisplayItExitsAtOnceAndNamesWhatRunsWithoutOne) {
  testing::TempDir dir;
  ProgramRun run =
      RunShell(dir,
               "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
               "SDL_AUDIODRIVER=dummy timeout 20 '" CW_CROSSWELL_BINARY "' --data-dir '" +
                   dir.path() + "'");
  EXPECT_EQ(run.status, 1) << "it stops on its own, with a failure (124: it ran invisibly)\n"
                           << run.stderrText;
  EXPECT_NE(run.stderrText.find("no display"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find("crosswell run"), std::string::npos) << run.stderrText;
  EXPECT_NE(run.stderrText.find("crosswell bot"), std::string::npos) << run.stderrText;
}

TEST(WindowProgramTest, AWindowSmallerThanAskedIsToldOnStandardError) {
  if (!std::filesystem::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "needs xvfb-run";
  testing::TempDir dir;
  // The window asks for 1000 x 1400 points on a 1280 x 1024 screen; SIGINT closes it as the
  // window's close button would.
  ProgramRun run = RunShell(dir,
                            "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "
                            "'-screen 0 1280x1024x24' timeout -s INT 4 '" CW_CROSSWELL_BINARY
                            "' --size 1000x1400 --data-dir '" +
                                dir.path() + "'");
  EXPECT_NE(run.stderrText.find("smaller than the 1000x1400 asked"), std::string::npos)
      << run.stderrText;
  // A window that fits says nothing of its size.
  ProgramRun fits = RunShell(dir,
                             "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "
                             "'-screen 0 1280x1024x24' timeout -s INT 4 '" CW_CROSSWELL_BINARY
                             "' --size 400x700 --data-dir '" +
                                 dir.path() + "'");
  EXPECT_EQ(fits.stderrText.find("smaller than"), std::string::npos) << fits.stderrText;
}

}  // namespace
}  // namespace cw
