// Desktop play: the game in an SDL window with sound, until the window is closed.
#pragma once

#include <cstdint>
#include <string>

namespace cw {

struct DesktopOptions {
  std::string dataDir;  // empty: the default persistent data folder
  int scene = 0;
  uint64_t seed = 1;
  int width = 540, height = 960;  // window points
  std::string assetsDir;
  // How the window draws: "auto" (our rasteriser where the only GL draws on the CPU, else the
  // accelerated renderer), "raster" or "accelerated".
  std::string renderer = "auto";
  bool bot = false;  // the bot plays (it still sees the player's input beside its own)
};

// Returns the process exit status.
int RunDesktop(const DesktopOptions& options);

// The local store's profile: $XDG_CONFIG_HOME/crosswell/store-profile.json, by default under
// ~/.config.
std::string StoreProfilePath();

}  // namespace cw
