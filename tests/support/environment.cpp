// Every test runs without a display or a sound card: SDL uses its dummy drivers unless the
// caller chose others.
//
// Nor does a test touch the player's own files: what the game keeps where it keeps it by
// default (XDG_DATA_HOME) goes to a folder of this test process's own, removed when the process
// ends, so that tests running side by side never read each other's preferences either.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {
const bool kDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

struct DataHome {
  std::string path;
  pid_t owner = 0;  // a forked child that exits leaves the folder to the process that made it
};
DataHome& Home() {
  static DataHome home;
  return home;
}

const bool kDataHome = [] {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/crosswell-test-data-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("tests: no folder of their own for the game's files");
    std::abort();  // no test is safe to run against the player's own files
  }
  Home() = {pattern, ::getpid()};
  setenv("XDG_DATA_HOME", pattern.c_str(), 1);
  std::atexit([] {
    if (::getpid() != Home().owner) return;
    std::error_code ec;
    std::filesystem::remove_all(Home().path, ec);
  });
  return true;
}();
}  // namespace

// fontconfig keeps its configuration for the life of the process and frees it only on FcFini,
// which SDL_ttf users do not call; LeakSanitizer asks this hook which leaks are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
