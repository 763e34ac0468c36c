// The SDL audio device under SDL's dummy driver, read back through its observer: what was asked
// before the output opened plays once it has, one-shots at volume x scale, two loud clips
// stacked in one frame held under the limiter's ceiling, pause, and a device that cannot open.
#include "backend/sdl_audio.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/audio_clips.h"

namespace cw {
namespace {

// What the device hands its output, buffer by buffer.
class Capture {
 public:
  void Add(const int16_t* s, int frames) {
    int peak = 0;
    for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    std::lock_guard lock(mutex_);
    peaks_.push_back(peak);
    middles_.push_back(frames > 0 ? s[frames & ~1] : 0);
    buffers_.fetch_add(1);
  }
  // Waits until `count` more buffers have gone out; returns the index of the last. The buffer
  // being mixed while the caller changed something is never among them.
  size_t After(long count) {
    const long target = buffers_.load() + count + 1;
    for (int i = 0; i < 5000 && buffers_.load() < target; ++i) SDL_Delay(2);
    EXPECT_GE(buffers_.load(), target) << "the output stopped asking for buffers";
    return static_cast<size_t>(target - 1);
  }
  int Peak(size_t buffer) {
    std::lock_guard lock(mutex_);
    return buffer < peaks_.size() ? peaks_[buffer] : -1;
  }
  int Middle(size_t buffer) {
    std::lock_guard lock(mutex_);
    return buffer < middles_.size() ? middles_[buffer] : -1;
  }
  long buffers() const { return buffers_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<long> buffers_{0};
  std::vector<int> peaks_, middles_;
};

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    device_ = std::make_unique<SdlAudioDevice>();
  }
  void Observe() {
    device_->SetObserver([this](const int16_t* s, int frames) { capture_.Add(s, frames); });
  }
  void TearDown() override { device_.reset(); }

  std::unique_ptr<SdlAudioDevice> device_;
  Capture capture_;
};

TEST_F(SdlAudioTest, WhatIsAskedWhileTheOutputOpensPlaysOnceItIsOpen) {
  device_->Play(1, test::ConstantClip(1000, 5), 1, /*loop=*/true);
  device_->PlayOneShot(1, test::ConstantClip(1000, 5), 0.5f);
  EXPECT_TRUE(device_->IsPlaying(1));
  ASSERT_TRUE(device_->open());
  EXPECT_GT(device_->sampleRate(), 0);
  Observe();
  EXPECT_NEAR(capture_.Middle(capture_.After(2)), 1500, 2);
}

TEST_F(SdlAudioTest, TwoLoudClipsStackedInOneFrameStayUnderTheCeiling) {
  ASSERT_TRUE(device_->open());
  Observe();
  // Two chimes at 70% of full scale each, started together over the music at 50%.
  device_->Play(1, test::SineClip(220, 0.5, 3), 1, /*loop=*/true);
  device_->PlayOneShot(1, test::SineClip(660, 0.35, 1), 2);
  device_->PlayOneShot(1, test::SineClip(990, 0.35, 1), 2);
  const size_t last = capture_.After(20);
  int peak = 0;
  for (size_t b = last - 15; b <= last; ++b) peak = std::max(peak, capture_.Peak(b));
  EXPECT_LE(peak, static_cast<int>(Mixer::kCeiling * 32768) + 1);
  EXPECT_GT(peak, 0.8 * 32767);
}

TEST_F(SdlAudioTest, PauseSilencesEverythingAndResumeGoesOn) {
  ASSERT_TRUE(device_->open());
  Observe();
  device_->Play(1, test::ConstantClip(1000, 5), 1, true);
  EXPECT_GT(capture_.Peak(capture_.After(2)), 0);
  device_->SetPaused(true);
  device_->PlayOneShot(2, test::ConstantClip(1000, 5), 1);
  SDL_Delay(60);
  const long during = capture_.buffers();
  SDL_Delay(60);
  EXPECT_LE(capture_.buffers(), during + 1) << "a paused output asks for nothing";
  device_->SetPaused(false);
  EXPECT_NEAR(capture_.Middle(capture_.After(2)), 2000, 2);
  EXPECT_TRUE(device_->IsPlaying(1));
}

TEST(SdlAudioSilentTest, ADeviceThatCannotOpenIsSafeToUse) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlAudioDevice device;
    ClipPtr clip = test::ConstantClip(1000, 1);
    device.Play(1, clip, 1, true);  // possibly before it knows
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.IsPlaying(1));
    device.Play(1, clip, 1, true);
    device.PlayOneShot(1, clip, 2);
    device.SetVolume(1, 0.5f);
    device.SetPaused(true);
    EXPECT_FALSE(device.IsPlaying(1));
    EXPECT_EQ(device.voiceCount(), 0);
    device.Release(1);
  }
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace cw
