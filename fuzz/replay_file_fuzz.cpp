// A replay from someone else, as `crosswell replay` and `crosswell run` read it: the fuzzer's
// bytes follow a replay header of this version, so every line is read by the replay's rules.
// The window's check of the file (CheckReplayFile) runs first, then the runner plays it in a
// data folder of its own. Neither may crash, run past its frames or write outside that folder.
#include <sstream>

#include "app/game_ops.h"
#include "app/replay_recorder.h"
#include "app/replay_window.h"
#include "app/runner.h"
#include "fuzz_support.h"
#include "platform/engine.h"

namespace {
// Frames a fuzzed replay may run: enough to play through a few lines, short enough that every
// input takes milliseconds.
constexpr long kFuzzFrames = 600;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  const std::string header =
      std::string(R"({"op":"replay","version":")") + GameVersion() + R"(","seed":7})" + "\n";
  std::string text = header + std::string(fuzz::Text(data, size));
  std::string path =
      fuzz::FreshFile("replay.jsonl", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string why;
  int w = 0, h = 0;
  float ppp = 0;
  CheckReplayFile(path, &why, &w, &h, &ppp);

  RunnerOptions options;
  options.file = path;
  options.dataDir = fuzz::DataDir() + "/data";
  options.assetsDir = fuzz::DataDir() + "/no-assets";  // no sound clips: a run in milliseconds
  RunnerHooks hooks;
  long frames = 0;
  hooks.setUp = [](ScenarioRunner& runner) {
    runner.SetReplayRules({.headerOp = "replay", .ops = RecordedOps(), .mostFrames = kFuzzFrames});
  };
  hooks.done = [&frames](ScenarioRunner& runner, int) {
    frames = runner.engine().time().frameCount();
  };
  std::ostringstream out, err;
  int status = RunGameScenario(options, out, err, hooks);
  CW_FUZZ_CHECK(status == 0 || status == 2 || status == 3);
  CW_FUZZ_CHECK(out.str().empty());      // a replay prints no dump
  CW_FUZZ_CHECK(frames <= kFuzzFrames);  // the header starts the clock at frame 0
  return 0;
}
