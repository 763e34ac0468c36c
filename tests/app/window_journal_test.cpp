// The desktop program in a real window (under Xvfb), killed with SIGKILL mid-level, brings the
// game back at its next start: the wells digest and the score it reports are those of the last
// check its journal holds. Skipped where Xvfb is not installed.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "app/game_journal.h"
#include "platform/storage.h"
#include "save/save_format.h"
#include "support/temp_dir.h"
#include "support/x_window.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program in a window on `display`, its diagnostics into `err`.
pid_t StartWindow(const std::string& display, const std::string& data, const std::string& err) {
  pid_t child = ::fork();
  if (child == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::freopen(err.c_str(), "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    ::execl(CW_CROSSWELL_BINARY, CW_CROSSWELL_BINARY, "--scene", "1", "--data-dir", data.c_str(),
            "--seed", "7", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

void Kill(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// The last check of the wells and the score that the journal holds.
std::optional<nlohmann::json> LastCheck(const std::string& journal) {
  std::istringstream lines(Read(journal));
  std::optional<nlohmann::json> last;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"op\":\"expect\"") == std::string::npos) continue;
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object()) last = j;
  }
  return last;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

TEST(WindowJournalTest, AWindowKilledMidLevelComesBackWithTheSameWellsAndScore) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  testing::XServer x(640, 1024);
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  testing::TempDir dir;
  const std::string data = dir / "data";
  Storage::CreateDirectories(data + "/game_SaveData");
  ASSERT_TRUE(Storage::WriteFileAtomic(data + "/game_SaveData/inventory.txt",
                                       EncodeRecordStream(ProgressToJson({3, 5, 3, 1}))));
  const std::string journal = JournalFileOf(data);

  // Level 3 plays by itself: the first piece falls and locks, then the next one falls.
  pid_t first = StartWindow(x.display(), data, dir / "first.txt");
  const std::string empty = "ec3e6705";  // the digest of four empty wells
  bool locked = WaitFor(
      [&] {
        auto check = LastCheck(journal);
        return check && (*check)["wells"] != empty;
      },
      60);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Kill(first);
  ASSERT_TRUE(locked) << Read(dir / "first.txt");
  auto before = LastCheck(journal);
  ASSERT_TRUE(before.has_value());

  pid_t second = StartWindow(x.display(), data, dir / "second.txt");
  const std::string back = "journal: the game in progress is back";
  bool came = WaitFor([&] { return Read(dir / "second.txt").find(back) != std::string::npos; }, 60);
  Kill(second);
  const std::string log = Read(dir / "second.txt");
  ASSERT_TRUE(came) << log;
  std::string line = log.substr(log.find(back));
  line = line.substr(0, line.find('\n'));
  EXPECT_NE(line.find("wells " + (*before)["wells"].get<std::string>()), std::string::npos)
      << line << " / " << before->dump();
  EXPECT_NE(line.find("score " + std::to_string((*before)["score"].get<int>())), std::string::npos)
      << line;
  EXPECT_EQ(log.find("kept as"), std::string::npos) << "the journal was used, not kept aside";
}

}  // namespace
}  // namespace cw
