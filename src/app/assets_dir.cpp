/*
 * Locates the assets by testing folders relative to the program's own path. The installed place is
 * tried first, so it wins when both candidates hold Music.
 */
#include "app/assets_dir.h"

#include <filesystem>
#include <iostream>

// From the program's folder to its assets, as installed (set by the build: CMakeLists.txt).
#ifndef CW_ASSETS_FROM_PROGRAM
#define CW_ASSETS_FROM_PROGRAM "../share/crosswell"
#endif

namespace cw {

namespace fs = std::filesystem;

namespace {

fs::path Installed(const fs::path& folder) {
  return folder / CW_ASSETS_FROM_PROGRAM;
}

}  // namespace

std::string AssetsDirFor(const std::string& executable) {
  std::error_code ec;
  const fs::path folder = fs::path(executable).parent_path();
  for (const fs::path& candidate : {Installed(folder), folder / "assets"}) {
    // With `ec` a missing or unreadable candidate gives false instead of throwing, and the loop
    // moves on to the next.
    if (fs::is_directory(candidate / "Music", ec))
      return fs::weakly_canonical(candidate, ec).string();
  }
  return "";
}

std::string FindAssetsDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::cerr << "crosswell: cannot tell where the program is (" << ec.message()
              << "), so its sounds are not found\n";
    return "share/crosswell";
  }
  std::string dir = AssetsDirFor(exe.string());
  if (dir.empty()) {
    // Folds the `..` in the text alone, so the folder need not exist: /opt/bin gives
    // /opt/share/crosswell with the default macro.
    dir = Installed(exe.parent_path()).lexically_normal().string();
    std::cerr << "crosswell: no assets in " << dir << ", so the game plays without its sounds\n";
  }
  return dir;
}

}  // namespace cw
