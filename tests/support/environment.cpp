// Every test runs without a display or a sound card: SDL uses its dummy drivers unless the
// caller chose others.
#include <cstdlib>

namespace {
const bool kDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace

// fontconfig keeps its configuration for the life of the process and frees it only on FcFini,
// which SDL_ttf users do not call; LeakSanitizer asks this hook which leaks are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
