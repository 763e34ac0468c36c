// One save of the progress record: encoding, writing a temporary file, flushing it to disk
// and renaming it over the old one.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"
#include "save/level.h"

namespace cw {
namespace {

void BM_SaveGame(benchmark::State& state) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/cw-bench-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  std::string dir = ::mkdtemp(buf.data());
  {
    Log log;
    Storage storage(dir);
    Engine engine(EngineDef{.log = &log, .storage = &storage});
    GameObject& o = engine.Create("Level");
    auto& level = o.AddComponent<Level>();
    level.levelNum = 7;
    level.boomNum = 5;
    level.boom2Num = 3;
    level.volume = 1;
    auto& save = o.AddComponent<GameSaveManager>();
    save.level = &level;
    save.SaveGame();  // the folder exists from here on, as after a game's first save
    for (auto _ : state) save.SaveGame();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw
