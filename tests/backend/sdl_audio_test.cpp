// The SDL_mixer device under SDL's dummy audio driver: the gain of one-shots (volume x scale,
// above 1 too, clipped), volume changes reaching sounds already playing, release, loops, pause,
// channel growth and the clip cache; the mixed samples are read back through a post-mix hook.
#include "backend/sdl_audio.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ApplyGainTest, MultipliesRoundsAndClamps) {
  struct Case {
    int16_t in;
    float gain;
    int16_t out;
  } const cases[] = {
      {1000, 1.5f, 1500}, {1000, 0.5f, 500}, {30000, 2, 32767}, {-30000, 2, -32768},
      {-3, 0.5f, -2},     {32767, 1, 32767}, {123, 0, 0},
  };
  for (const Case& c : cases) {
    int16_t s = c.in;
    ApplyGain(&s, 1, c.gain);
    EXPECT_EQ(s, c.out) << c.in << " x " << c.gain;
  }
}

// What the mixer hands the device, one buffer at a time.
struct Capture {
  std::mutex mutex;
  std::atomic<long> buffers{0};
  std::vector<int> middles;  // the left sample in the middle of each buffer
  std::vector<int> peaks;    // the largest magnitude in each buffer
};
Capture capture;

void CaptureMix(void*, Uint8* stream, int length) {
  const auto* s = reinterpret_cast<const int16_t*>(stream);
  size_t count = static_cast<size_t>(length) / sizeof(int16_t);
  int peak = 0;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  std::lock_guard lock(capture.mutex);
  capture.middles.push_back(count ? s[(count / 2) & ~size_t{1}] : 0);
  capture.peaks.push_back(peak);
  capture.buffers.fetch_add(1);
}

ClipPtr Constant(int16_t value, int channels, int rate, float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->path = "Test/Constant";
  clip->channels = channels;
  clip->sampleRate = rate;
  clip->samples.assign(
      static_cast<size_t>(static_cast<float>(rate) * seconds) * static_cast<size_t>(channels),
      value);
  return clip;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    device_ = std::make_unique<SdlMixerDevice>();
    ASSERT_TRUE(device_->open());
    Mix_SetPostMix(CaptureMix, nullptr);
  }
  void TearDown() override {
    Mix_SetPostMix(nullptr, nullptr);
    device_.reset();
  }

  // Waits for the mixer to hand over `count` more buffers and returns the index of the last;
  // the buffer being mixed while the caller changed something is never among them.
  size_t AfterBuffers(long count) {
    long target = capture.buffers.load() + count + 1;
    for (int i = 0; i < 5000 && capture.buffers.load() < target; ++i) SDL_Delay(2);
    EXPECT_GE(capture.buffers.load(), target) << "the mixer stopped delivering buffers";
    return static_cast<size_t>(target - 1);
  }
  int Middle(size_t buffer) {
    std::lock_guard lock(capture.mutex);
    return buffer < capture.middles.size() ? capture.middles[buffer] : -1;
  }
  int Peak(size_t buffer) {
    std::lock_guard lock(capture.mutex);
    return buffer < capture.peaks.size() ? capture.peaks[buffer] : -1;
  }

  std::unique_ptr<SdlMixerDevice> device_;
};

TEST_F(SdlAudioTest, OneShotLoudnessIsSourceVolumeTimesScaleClipped) {
  struct Case {
    float volume, scale;
    int16_t sample;
    int channels, rate;
    int expected;
  } const cases[] = {
      {0.5f, 3, 1000, 2, 44100, 1500},    // above 1: through the gain effect
      {1, 0.5f, 1000, 2, 44100, 500},     // below 1: through the channel volume
      {0.5f, 4, 20000, 2, 44100, 32767},  // clipped to the 16-bit range
      {0.5f, 3, 1000, 1, 22050, 1500},    // a mono clip at another rate, converted
  };
  int source = 1;
  for (const Case& c : cases) {
    ClipPtr clip = Constant(c.sample, c.channels, c.rate, 2);
    device_->SetVolume(source, c.volume);
    device_->PlayOneShot(source, clip, c.scale);
    EXPECT_NEAR(Middle(AfterBuffers(2)), c.expected, 3)
        << "volume " << c.volume << " x scale " << c.scale << " of " << c.sample;
    device_->Release(source);
    ++source;
  }
}

TEST_F(SdlAudioTest, VolumeChangesReachOneShotsAlreadyPlaying) {
  ClipPtr clip = Constant(1000, 2, 44100, 3);
  device_->SetVolume(4, 1);
  device_->PlayOneShot(4, clip, 2);
  EXPECT_NEAR(Middle(AfterBuffers(2)), 2000, 3);
  device_->SetVolume(4, 0);
  EXPECT_EQ(Peak(AfterBuffers(1)), 0);
  device_->SetVolume(4, 0.25f);
  EXPECT_NEAR(Middle(AfterBuffers(1)), 500, 3);
}

TEST_F(SdlAudioTest, LoopingClipsGoOnAndOthersEnd) {
  ClipPtr shortClip = Constant(1000, 2, 44100, 0.01f);
  device_->Play(1, shortClip, 1, /*loop=*/true);
  device_->Play(2, shortClip, 1, /*loop=*/false);
  EXPECT_TRUE(device_->IsPlaying(2));
  AfterBuffers(4);
  EXPECT_TRUE(device_->IsPlaying(1));
  EXPECT_FALSE(device_->IsPlaying(2));
  device_->Stop(1);
  EXPECT_FALSE(device_->IsPlaying(1));
}

TEST_F(SdlAudioTest, ReleaseStopsEverythingOfTheSourceOnly) {
  ClipPtr clip = Constant(1000, 2, 44100, 5);
  device_->Play(1, clip, 1, /*loop=*/true);
  device_->PlayOneShot(1, clip, 1);
  device_->PlayOneShot(1, clip, 3);
  device_->PlayOneShot(2, clip, 1);
  EXPECT_EQ(Mix_Playing(-1), 4);
  device_->Stop(1);  // the own clip only
  EXPECT_FALSE(device_->IsPlaying(1));
  EXPECT_EQ(Mix_Playing(-1), 3);
  device_->Play(1, clip, 1, /*loop=*/true);
  device_->Release(1);
  EXPECT_FALSE(device_->IsPlaying(1));
  EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(SdlAudioTest, PauseHoldsEveryChannelAndNewOnes) {
  ClipPtr clip = Constant(1000, 2, 44100, 5);
  device_->Play(1, clip, 1, true);
  device_->PlayOneShot(1, clip, 1);
  device_->SetPaused(true);
  EXPECT_EQ(Mix_Paused(-1), 2);
  device_->PlayOneShot(2, clip, 1);
  EXPECT_EQ(Mix_Paused(-1), 3);
  EXPECT_EQ(Peak(AfterBuffers(1)), 0);
  device_->SetPaused(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  EXPECT_TRUE(device_->IsPlaying(1));
}

TEST_F(SdlAudioTest, ChannelsGrowUpToTheCap) {
  ClipPtr clip = Constant(100, 2, 44100, 5);
  for (int i = 0; i < 40; ++i) device_->PlayOneShot(1, clip, 1);
  EXPECT_EQ(Mix_Playing(-1), 40);
  device_->Play(2, clip, 1, true);
  for (int i = 0; i < 40; ++i) device_->PlayOneShot(1, clip, 1);
  EXPECT_EQ(Mix_Playing(-1), SdlMixerDevice::kMaxChannels);
  EXPECT_TRUE(device_->IsPlaying(2)) << "the oldest one-shots make room, never a source's clip";
}

TEST_F(SdlAudioTest, ClipsLiveWhileTheyPlayAndGoOnceUnused) {
  ClipPtr clip = Constant(1000, 1, 44100, 5);
  std::weak_ptr<const AudioClip> watch = clip;
  device_->PlayOneShot(1, clip, 1);
  device_->PlayOneShot(1, clip, 1);
  clip.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(device_->cachedClipCount(), 1u);
  device_->Release(1);
  device_->PlayOneShot(1, Constant(5, 1, 44100, 1), 1);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(device_->cachedClipCount(), 1u);
}

TEST(SdlAudioSilentTest, ADeviceThatCannotOpenIsSafeToUse) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlMixerDevice device;
  EXPECT_FALSE(device.open());
  ClipPtr clip = Constant(1000, 2, 44100, 1);
  device.Play(1, clip, 1, true);
  device.PlayOneShot(1, clip, 2);
  device.SetVolume(1, 0.5f);
  device.SetPaused(true);
  EXPECT_FALSE(device.IsPlaying(1));
  device.Release(1);
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace cw
