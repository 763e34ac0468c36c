// The software mixer, rendered by hand: loudness (volume x scale, above 1 too), the limiter
// that keeps stacked clips under its ceiling without touching quieter sound, merged repeats of
// one clip, resampling as clips play (pitch, length, loops), and the lives of voices and clips.
#include "backend/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "support/audio_clips.h"
#include "support/case_name.h"

namespace cw {
namespace {

constexpr int kRate = 44100;
const int kCeiling = static_cast<int>(std::lround(Mixer::kCeiling * 32768));

// `seconds` of the mixer's output, in buffers of 1024 frames as a device asks for them.
std::vector<int16_t> Render(Mixer& mixer, double seconds) {
  const auto frames = static_cast<size_t>(seconds * mixer.rate());
  std::vector<int16_t> out(frames * static_cast<size_t>(mixer.channels()));
  for (size_t at = 0; at < frames; at += 1024) {
    const size_t n = std::min<size_t>(1024, frames - at);
    mixer.Render(out.data() + at * static_cast<size_t>(mixer.channels()), static_cast<int>(n));
  }
  return out;
}

int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  return peak;
}

// Upward zero crossings of the left channel.
int Crossings(const std::vector<int16_t>& s, int channels) {
  int n = 0;
  for (size_t i = static_cast<size_t>(channels); i < s.size(); i += static_cast<size_t>(channels))
    if (s[i - static_cast<size_t>(channels)] < 0 && s[i] >= 0) ++n;
  return n;
}

// The last frame with sound, plus one: the length of what was heard, in frames.
size_t HeardFrames(const std::vector<int16_t>& s, int channels) {
  for (size_t i = s.size(); i > 0; --i)
    if (s[i - 1] != 0) return (i - 1) / static_cast<size_t>(channels) + 1;
  return 0;
}

struct LoudnessCase {
  const char* name;
  float volume, scale;
  int16_t sample;
  int expected;
};

void PrintTo(const LoudnessCase& c, std::ostream* os) {
  *os << c.name;
}

class MixerLoudnessTest : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(MixerLoudnessTest, IsSourceVolumeTimesScaleUnderTheCeiling) {
  const LoudnessCase& c = GetParam();
  Mixer mixer(kRate, 2);
  mixer.SetVolume(1, c.volume);
  mixer.PlayOneShot(1, test::ConstantClip(c.sample, 1), c.scale);
  std::vector<int16_t> out = Render(mixer, 0.5);
  EXPECT_NEAR(out[out.size() / 2], c.expected, 1);
  EXPECT_EQ(out[out.size() / 2 + 1], out[out.size() / 2]) << "a mono clip sounds on both sides";
}

const LoudnessCase kLoudness[] = {
    {"a scale above one", 0.5f, 3, 1000, 1500},
    {"a scale below one", 1, 0.5f, 1000, 500},
    {"muted", 0, 2, 1000, 0},
    {"past full scale, held at the ceiling", 0.5f, 4, 20000, kCeiling},
};
INSTANTIATE_TEST_SUITE_P(Table, MixerLoudnessTest, ::testing::ValuesIn(kLoudness),
                         test::CaseName());

TEST(LimiterTest, TwoStackedClipsStayUnderTheCeilingAndQuieterSoundPassesUntouched) {
  // Two different chimes, each at 70% of full scale, start together: their sum would reach
  // 140% and clip. The music alone, at 50%, is never touched.
  Mixer mixer(kRate, 2);
  mixer.Play(1, test::SineClip(220, 0.5, 3), 1, /*loop=*/false);
  std::vector<int16_t> alone = Render(mixer, 0.5);
  EXPECT_NEAR(Peak(alone), 0.5 * 32767, 2);
  EXPECT_FLOAT_EQ(mixer.limiterGain(), 1.0f);

  mixer.PlayOneShot(1, test::SineClip(660, 0.35, 0.5), 2);
  mixer.PlayOneShot(1, test::SineClip(990, 0.35, 0.5), 2);
  std::vector<int16_t> stacked = Render(mixer, 0.5);
  EXPECT_LE(Peak(stacked), kCeiling);
  EXPECT_GE(Peak(stacked), kCeiling * 95 / 100) << "limited, not turned down wholesale";
  EXPECT_LT(mixer.limiterGain(), 1.0f);

  // Once the chimes are over the gain comes back to 1 within a few release times.
  std::vector<int16_t> after = Render(mixer, 1.5);
  EXPECT_NEAR(Peak(after, after.size() / 2), 0.5 * 32767, 2);
  EXPECT_FLOAT_EQ(mixer.limiterGain(), 1.0f);
}

TEST(LimiterTest, ALoneSpikeIsCaughtAheadOfItsPeak) {
  Limiter limiter(kRate, 1, 0.5f);
  std::vector<float> s(2000, 0.1f);
  s[1000] = 2.0f;
  limiter.Process(s.data(), static_cast<int>(s.size()));
  const auto delay = static_cast<size_t>(limiter.latencyFrames());
  EXPECT_NEAR(s[1000 + delay], 0.5f, 1e-6f) << "the spike itself, at the ceiling";
  for (float v : s) EXPECT_LE(std::fabs(v), 0.5f + 1e-6f);
  EXPECT_FLOAT_EQ(s[10 + delay], 0.1f) << "before the look-ahead, untouched";
  EXPECT_LT(s[999 + delay], 0.1f) << "just before the spike the gain is already down";
}

TEST(MixerRepeatTest, OneClipStartedTwiceAtOnceSoundsOnceAtTheLouderScale) {
  ClipPtr chime = test::SineClip(880, 0.3, 0.3);
  Mixer once(kRate, 2), twice(kRate, 2);
  once.PlayOneShot(1, chime, 2);
  twice.PlayOneShot(1, chime, 1);
  twice.PlayOneShot(1, chime, 2);
  EXPECT_EQ(twice.voiceCount(), 1);
  EXPECT_EQ(Render(once, 0.3), Render(twice, 0.3));

  // Later than the repeat window, the same clip is a second voice; another source's copy is too.
  Mixer later(kRate, 2);
  later.PlayOneShot(1, chime, 1);
  Render(later, 0.1);
  later.PlayOneShot(1, chime, 1);
  later.PlayOneShot(2, chime, 1);
  EXPECT_EQ(later.voiceCount(), 3);
}

struct RateCase {
  const char* name;
  int clipRate, outputRate, channels;
};

void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.name;
}

class MixerResampleTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(MixerResampleTest, KeepsPitchLengthAndLoudness) {
  const RateCase& c = GetParam();
  Mixer mixer(c.outputRate, c.channels);
  // 0.5 s of 441 Hz: 220 or 221 upward crossings at any output rate.
  mixer.PlayOneShot(1, test::SineClip(441, 0.5, 0.5f, c.clipRate), 1);
  std::vector<int16_t> out = Render(mixer, 0.6);
  EXPECT_NEAR(Crossings(out, c.channels), 220, 1);
  // Heard for the clip's length, after the limiter's look-ahead.
  EXPECT_NEAR(static_cast<double>(HeardFrames(out, c.channels)),
              0.5 * c.outputRate + mixer.latencyFrames(), 0.004 * c.outputRate);
  EXPECT_NEAR(Peak(out), 0.5 * 32767, 0.01 * 32767);
}

const RateCase kRates[] = {
    {"the music rate, doubled", 22050, 44100, 2},
    {"to a 48 kHz device", 44100, 48000, 2},
    {"down to a slower device", 44100, 22050, 2},
    {"the same rate, mono output", 44100, 44100, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, MixerResampleTest, ::testing::ValuesIn(kRates), test::CaseName());

TEST(MixerTest, ALoopingClipGoesOnAcrossItsEndAndAnotherEnds) {
  Mixer mixer(kRate, 2);
  mixer.Play(1, test::SineClip(450, 0.5, 0.1f, 22050), 1, /*loop=*/true);
  mixer.Play(2, test::ConstantClip(1000, 0.01f), 1, /*loop=*/false);
  std::vector<int16_t> out = Render(mixer, 0.5 + Limiter::kLookaheadSeconds);
  EXPECT_TRUE(mixer.IsPlaying(1));
  EXPECT_FALSE(mixer.IsPlaying(2));
  // Five times round a tenth of a second of 450 Hz: 225 cycles and no gap at the seams.
  EXPECT_NEAR(Crossings(out, 2), 225, 1);
  EXPECT_GT(Peak(out, out.size() - 2000), 15000);
}

TEST(MixerTest, StopReleaseAndReplaceTouchOnlyWhatTheySay) {
  ClipPtr clip = test::ConstantClip(1000, 5);
  Mixer mixer(kRate, 2);
  mixer.Play(1, clip, 1, true);
  mixer.PlayOneShot(1, clip, 1);
  mixer.PlayOneShot(2, test::ConstantClip(500, 5), 1);
  mixer.Play(1, test::ConstantClip(10, 5), 1, true);  // replaces the own clip, one-shots play on
  EXPECT_EQ(mixer.voiceCount(), 3);
  mixer.Stop(1);
  EXPECT_FALSE(mixer.IsPlaying(1));
  EXPECT_EQ(mixer.voiceCount(), 2);
  mixer.Release(1);
  EXPECT_EQ(mixer.voiceCount(), 1);
  std::vector<int16_t> out = Render(mixer, 0.1);
  EXPECT_EQ(out[out.size() / 2], 500);
}

TEST(MixerTest, VolumeChangesReachVoicesAlreadyPlayingWithoutAStep) {
  Mixer mixer(kRate, 2);
  mixer.PlayOneShot(4, test::ConstantClip(1000, 3), 2);
  EXPECT_EQ(Render(mixer, 0.1).back(), 2000);
  mixer.SetVolume(4, 0.25f);
  std::vector<int16_t> ramp = Render(mixer, 1024.0 / kRate);
  const auto middle = 2 * static_cast<size_t>(mixer.latencyFrames() + 100);  // past the delay
  EXPECT_GT(ramp[middle], 500) << "the change is spread over a buffer";
  EXPECT_LT(ramp[middle], 2000);
  EXPECT_EQ(Render(mixer, 0.1).back(), 500);
}

TEST(MixerTest, PauseGivesSilenceAndKeepsEveryVoiceWhereItWas) {
  Mixer once(kRate, 2), paused(kRate, 2);
  ClipPtr clip = test::SineClip(300, 0.4, 1);
  once.PlayOneShot(1, clip, 1);
  paused.PlayOneShot(1, clip, 1);
  std::vector<int16_t> a = Render(once, 0.4);
  std::vector<int16_t> b = Render(paused, 0.2);
  paused.SetPaused(true);
  paused.PlayOneShot(2, clip, 1);
  EXPECT_EQ(Peak(Render(paused, 0.3)), 0);
  paused.SetPaused(false);
  paused.Release(2);
  std::vector<int16_t> c = Render(paused, 0.2);
  b.insert(b.end(), c.begin(), c.end());
  EXPECT_EQ(a, b);
}

TEST(MixerTest, TheOldestOneShotsMakeRoomNeverASourcesOwnClip) {
  Mixer mixer(kRate, 2);
  mixer.Play(9, test::ConstantClip(100, 5), 1, true);
  for (int i = 0; i < 2 * Mixer::kMaxVoices; ++i)
    mixer.PlayOneShot(i % 7, test::ConstantClip(100, 5), 1);
  EXPECT_EQ(mixer.voiceCount(), Mixer::kMaxVoices);
  EXPECT_TRUE(mixer.IsPlaying(9));
}

TEST(MixerTest, ClipsAreHeldWhilePlayingAndGivenBackOutsideRender) {
  Mixer mixer(kRate, 2);
  ClipPtr clip = test::ConstantClip(1000, 0.01f);
  std::weak_ptr<const AudioClip> watch = clip;
  mixer.PlayOneShot(1, clip, 1);
  clip.reset();
  Render(mixer, 0.1);
  EXPECT_EQ(mixer.voiceCount(), 0);
  EXPECT_FALSE(watch.expired()) << "Render never lets go of a clip";
  mixer.DropEnded();
  EXPECT_TRUE(watch.expired());
}

TEST(MixerTest, UnplayableClipsAreRefused) {
  Mixer mixer(kRate, 2);
  auto odd = std::make_shared<AudioClip>();
  odd->channels = 3;
  odd->samples.assign(300, 1);
  mixer.PlayOneShot(1, odd, 1);
  mixer.PlayOneShot(1, std::make_shared<AudioClip>(), 1);
  mixer.PlayOneShot(1, nullptr, 1);
  mixer.Play(1, nullptr, 1, true);
  EXPECT_EQ(mixer.voiceCount(), 0);
  EXPECT_EQ(Peak(Render(mixer, 0.05)), 0);
}

// A clip's samples served from memory through the stream interface, as a file would.
class VectorStream : public ClipStream {
 public:
  VectorStream(std::vector<int16_t> samples, int channels)
      : samples_(std::move(samples)), channels_(static_cast<size_t>(channels)) {}
  size_t Read(size_t first, size_t count, int16_t* out) const override {
    const size_t frames = samples_.size() / channels_;
    if (first >= frames) return 0;
    count = std::min(count, frames - first);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(first * channels_),
                count * channels_, out);
    ++reads;
    return count;
  }
  mutable int reads = 0;

 private:
  std::vector<int16_t> samples_;
  size_t channels_;
};

ClipPtr Streamed(const ClipPtr& inMemory) {
  auto clip = std::make_shared<AudioClip>(*inMemory);
  clip->streamedFrames = clip->frameCount();
  clip->stream = std::make_shared<VectorStream>(clip->samples, clip->channels);
  clip->samples.clear();
  return clip;
}

TEST(MixerStreamTest, AStreamedClipSoundsAsTheSameClipInMemory) {
  // Looping across the seam and ending mid-buffer, at the music's rate and at the device's.
  for (bool loop : {true, false})
    for (int rate : {22050, 44100}) {
      ClipPtr clip = test::SineClip(450, 0.5, 0.3f, rate);
      Mixer memory(kRate, 2), streamed(kRate, 2);
      memory.Play(1, clip, 1, loop);
      streamed.Play(1, Streamed(clip), 1, loop);
      EXPECT_EQ(Render(memory, 1.0), Render(streamed, 1.0)) << "loop " << loop << " at " << rate;
      EXPECT_EQ(memory.IsPlaying(1), streamed.IsPlaying(1));
    }
}

TEST(MixerStreamTest, AStreamIsReadABufferAtATimeAndShortReadsAreSilence) {
  ClipPtr clip = Streamed(test::ConstantClip(1000, 1));
  Mixer mixer(kRate, 2);
  mixer.PlayOneShot(1, clip, 1);
  Render(mixer, 0.5);
  const auto& stream = static_cast<const VectorStream&>(*clip->stream);
  EXPECT_NEAR(stream.reads, 22, 1) << "0.5 s in buffers of 1024 frames";

  // A file that reads short (cut off after it was opened) gives silence, not noise.
  auto cut = std::make_shared<AudioClip>(*clip);
  cut->streamedFrames = 2 * clip->streamedFrames;
  Mixer late(kRate, 2);
  late.PlayOneShot(1, cut, 1);
  std::vector<int16_t> out = Render(late, 2.0);
  EXPECT_EQ(out[out.size() / 4], 1000);
  EXPECT_EQ(Peak(out, out.size() * 3 / 4), 0);
}

}  // namespace
}  // namespace cw
