// The desktop's mixer, one device buffer (1024 frames at 44.1 kHz, 23 ms of sound) at a time:
// the music streamed from its file and resampled, alone and with four effects piled on it
// through the limiter. The share of one core it takes is the time per buffer over 23.2 ms
// (or 44100 over the frames mixed per second).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "backend/audio_mixer.h"
#include "platform/audio.h"

#ifndef CW_SOURCE_DIR
#define CW_SOURCE_DIR "."
#endif

namespace cw {
namespace {

constexpr int kFrames = 1024;

void BM_MixMusic(benchmark::State& state) {
  Audio audio(std::string(CW_SOURCE_DIR) + "/assets", nullptr);
  audio.StreamClipsLongerThan(10);
  Mixer mixer(44100, 2);
  mixer.Play(1, audio.Load("Music/BGM2"), 1, /*loop=*/true);
  const int effects = static_cast<int>(state.range(0));
  std::vector<ClipPtr> clips = {audio.Load("Music/ShiBai"), audio.Load("Music/XiaoChu"),
                                audio.Load("Music/Boom2"), audio.Load("Music/LuoDi")};
  std::vector<int16_t> out(2 * kFrames);
  long buffers = 0;
  for (auto _ : state) {
    // Every half second the effects start again, all in one frame.
    if (effects > 0 && buffers++ % 22 == 0)
      for (int i = 0; i < effects; ++i) mixer.PlayOneShot(1, clips[static_cast<size_t>(i)], 2);
    mixer.Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
    mixer.DropEnded();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);  // frames mixed per second
}
BENCHMARK(BM_MixMusic)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw
