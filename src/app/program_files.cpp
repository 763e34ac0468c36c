/*
 * Locates installed companion files by the place of the running binary, and replaces the process
 * with the window program found that way.
 */
#include "app/program_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <unistd.h>

namespace cw {

namespace fs = std::filesystem;

std::string ProgramFile(const std::string& name) {
  std::error_code ec;
  // The link names the binary itself, however it was started, so argv[0] and the current folder
  // play no part. From /usr/bin the second candidate is in /usr/bin/../lib/crosswell.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path folder = self.parent_path();
  for (const fs::path& candidate : {folder / name, folder / ".." / "lib" / "crosswell" / name})
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return {};
}

int RunWindowProgram(char** argv) {
  const std::string window = ProgramFile(kWindowProgram);
  if (window.empty()) {
    std::cerr << "crosswell: the window program (" << kWindowProgram
              << ") is not installed beside this one; the headless commands (run, bot) work "
                 "without it\n";
    return 1;
  }
  ::execv(window.c_str(), argv);
  std::cerr << "crosswell: cannot start " << window << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace cw
