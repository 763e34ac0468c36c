// The recording audio device of tests and headless runs: it tracks what plays, and its record
// of requests is bounded (and off in the runner, whose dump never reads it).
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "app/game_ops.h"
#include "app/runner.h"
#include "backend/headless.h"
#include "platform/audio.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

TEST(RecordingAudioTest, TheRecordIsBoundedAndCanBeOffWhilePlayingIsStillTracked) {
  auto clip = std::make_shared<AudioClip>();
  clip->path = "Music/LuoDi";
  RecordingAudioDevice device;
  // Three times the limit is played, so the record has to drop entries along the way. The checks
  // below also need the newest event to survive, so trimming must take older ones.
  for (size_t i = 0; i < 3 * RecordingAudioDevice::kMaxEvents; ++i) device.PlayOneShot(1, clip, 1);
  EXPECT_LE(device.events.size(), RecordingAudioDevice::kMaxEvents);
  EXPECT_EQ(device.events.back().what, "oneshot");

  RecordingAudioDevice quiet;
  // This switch silences the record only. IsPlaying must still turn true with Play and false with
  // Stop, so it cannot be derived from events.
  quiet.keepEvents = false;
  quiet.Play(2, clip, 1, true);
  quiet.PlayOneShot(2, clip, 1);
  EXPECT_TRUE(quiet.events.empty());
  EXPECT_TRUE(quiet.IsPlaying(2));
  quiet.Stop(2);
  EXPECT_FALSE(quiet.IsPlaying(2));
}

TEST(RecordingAudioTest, AScenarioRunKeepsNoRecordOfItsSounds) {
  testing::TempDir dir;
  std::string file = dir / "run.jsonl";
  std::ofstream(file) << R"({"op":"progress","levelNum":2}
{"op":"step","frames":30}
{"op":"key","key":"Down"}
{"op":"step","frames":60}
{"op":"dump"}
)";
  std::ostringstream out, err;
  // The runner is reached only through the hook's argument, so the answer is copied out to this
  // local. Starting at false makes the test fail if the hook is never called.
  bool recordEmpty = false;
  RunnerHooks hooks{.done = [&recordEmpty](ScenarioRunner& runner, int) {
    recordEmpty = runner.backend().recording().events.empty();
  }};
  ASSERT_EQ(RunGameScenario(
                RunnerOptions{.file = file, .assetsDir = std::string(CW_SOURCE_DIR) + "/assets"},
                out, err, hooks),
            0)
      << err.str();
  auto dump = nlohmann::json::parse(out.str());
  // Sounds in the dump prove that the run did play something, so the empty record is not just the
  // result of a silent scenario.
  EXPECT_FALSE(dump["audio"]["sounds"].empty()) << "the dump still reports the sounds";
  EXPECT_EQ(dump["audio"]["music"]["playing"], true);
  EXPECT_TRUE(recordEmpty);
}

}  // namespace
}  // namespace cw
