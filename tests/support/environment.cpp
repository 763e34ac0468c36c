// Every test runs without a display or a sound card: SDL uses its dummy drivers unless the
// caller chose others.
//
// Nor does a test touch the player's own files: what the game keeps where it keeps it by
// default (XDG_DATA_HOME) goes to a folder of this test process's own, removed when the process
// ends, so that tests running side by side never read each other's preferences either.
#include <cstdlib>

#include <unistd.h>

#include "support/temp_dir.h"

namespace {
const bool kDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

// Made at start and never destroyed with the statics: it is removed at exit, and only by the
// process that made it (a forked child that exits leaves it be).
const bool kDataHome = [] {
  static auto* home = new cw::testing::TempDir();
  static const pid_t owner = ::getpid();
  setenv("XDG_DATA_HOME", home->path().c_str(), 1);
  std::atexit([] {
    if (::getpid() == owner) delete home;
  });
  return true;
}();
}  // namespace

// fontconfig keeps its configuration for the life of the process and frees it only on FcFini,
// which SDL_ttf users do not call; LeakSanitizer asks this hook which leaks are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
