// Desktop play: the game in an SDL window with sound, until the window is closed.
#pragma once

#include <cstdint>
#include <string>

namespace cw {

struct DesktopOptions {
  std::string dataDir;  // empty: the default persistent data folder
  int scene = 1;
  uint64_t seed = 1;
  int width = 540, height = 960;  // window points
  std::string assetsDir;
};

// Returns the process exit status.
int RunDesktop(const DesktopOptions& options);

}  // namespace cw
