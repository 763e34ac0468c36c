// The save file (game_SaveData/inventory.txt) as the game reads it at every scene set-up:
// LoadProgressFile on the file, with a bad file kept aside. What was read saves and reads back
// the same.
#include "fuzz_support.h"
#include "platform/log.h"
#include "save/game_save_manager.h"
#include "save/save_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  std::string path = fuzz::FreshFile("game_SaveData/inventory.txt", data, size);
  Log log;
  log.echo = false;
  ProgressData read{1, 5, 3, 1};
  if (!LoadProgressFile(path, read, log)) return 0;
  Storage storage(fuzz::DataDir());
  CW_FUZZ_CHECK(WriteProgressFile(storage, read, nullptr));
  ProgressData again{};
  std::string problem;
  CW_FUZZ_CHECK(ReadProgressFile(path, again, &problem) && problem.empty());
  CW_FUZZ_CHECK(again.levelNum == read.levelNum && again.boomNum == read.boomNum &&
                again.boom2Num == read.boom2Num && again.volume == read.volume);
  return 0;
}
