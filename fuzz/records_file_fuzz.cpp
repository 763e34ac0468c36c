// The records file (game_SaveData/stats.json) as the game reads it when a game scene is set
// up: ReadRecordsFile, then a save. What was read, and every member this version does not
// know, is written and reads back the same.
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "save/stats_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  std::string path = fuzz::FreshFile("game_SaveData/stats.json", data, size);
  std::string aside;
  RecordsRead read = ReadRecordsFile(path, &aside);
  CW_FUZZ_CHECK(read.problems.empty() || !aside.empty());
  Storage storage(fuzz::DataDir());
  CW_FUZZ_CHECK(WriteRecordsFile(storage, read.records, nullptr));
  RecordsRead again = ReadRecordsFile(path);
  CW_FUZZ_CHECK(again.problems.empty() && again.records == read.records && !again.laterVersion);
  return 0;
}
