// What the fuzz targets share: each runs one of the game's readers of an outside file on the
// fuzzer's bytes, through the same path the game takes (the file on disk, then the reader), in
// a data folder of its own that is emptied before every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/storage.h"

namespace cw::fuzz {

// A fresh folder for this process (under /dev/shm when there is one: no disk is worn), made
// once and emptied for each input.
inline const std::string& DataDir() {
  namespace fs = std::filesystem;
  // Removed with the process's static objects.
  struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Folder folder = [] {
    std::string base =
        fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    Folder f{base + "/crosswell-fuzz-" + std::to_string(::getpid())};
    fs::create_directories(f.path);
    return f;
  }();
  return folder.path;
}

// Empties the data folder and writes `bytes` as the file `name` in it (folders made as needed);
// returns the file's path.
inline std::string FreshFile(const std::string& name, const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(DataDir(), ec)) fs::remove_all(entry.path(), ec);
  std::string path = DataDir() + "/" + name;
  fs::create_directories(fs::path(path).parent_path(), ec);
  Storage::WriteFileAtomic(path, std::string(reinterpret_cast<const char*>(data), size));
  return path;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property of the reader that an input broke: libFuzzer keeps the input and stops.
#define CW_FUZZ_CHECK(condition)    \
  do {                              \
    if (!(condition)) std::abort(); \
  } while (0)

}  // namespace cw::fuzz
