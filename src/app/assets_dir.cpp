#include "app/assets_dir.h"

#include <filesystem>

#ifndef CW_ASSETS_DIR
#define CW_ASSETS_DIR "assets"
#endif

namespace cw {

std::string FindAssetsDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = exe.parent_path() / "assets";
    if (fs::is_directory(beside / "Music", ec)) return beside.string();
  }
  return CW_ASSETS_DIR;
}

}  // namespace cw
