#include "backend/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

constexpr uint64_t kOne = uint64_t{1} << 32;  // 1 in the 32.32 fixed point of voice positions
constexpr float kFullScale = 32768;
constexpr int kFirstMixFrames = 4096;  // the mix buffer grows past this only for larger buffers

// Catmull-Rom between b and c (t from 0 to 1), a and d the samples around them.
inline float Cubic(float a, float b, float c, float d, float t) {
  return b + 0.5f * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
}

}  // namespace

// ---- Limiter

Limiter::Limiter(int rate, int channels, float ceiling)
    : channels_(std::max(channels, 1)),
      window_(std::max(1, static_cast<int>(std::lround(kLookaheadSeconds * std::max(rate, 1))))),
      ceiling_(ceiling),
      release_(1 - std::exp(-1 / (kReleaseSeconds * std::max(rate, 1)))),
      delay_(static_cast<size_t>(window_ - 1) * static_cast<size_t>(channels_), 0.0f),
      held_(static_cast<size_t>(window_), 1.0),
      sum_(window_),
      minima_(static_cast<size_t>(window_)) {}

// For each frame n: the wanted gain (what keeps frame n under the ceiling), the smallest wanted
// gain of the last `window_` frames, that smallest value after release smoothing (never above
// it), and the mean of the last `window_` of those is the gain of the frame that leaves the
// delay line, frame n - window_ + 1. Each of the means' terms covers that frame, so the gain
// is at most the frame's own wanted gain: no output frame exceeds the ceiling.
void Limiter::Process(float* samples, int frames) {
  const auto channels = static_cast<size_t>(channels_);
  const auto window = static_cast<size_t>(window_);
  for (int i = 0; i < frames; ++i) {
    float* frame = samples + static_cast<size_t>(i) * channels;
    float peak = 0;
    for (size_t c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
    const float wanted = peak > ceiling_ ? ceiling_ / peak : 1.0f;

    // The window's smallest wanted gain: drop what left the window, then the larger values
    // from the back, which can no longer be the smallest.
    if (minCount_ > 0 && minima_[minFirst_].frame + window <= frame_) {
      minFirst_ = (minFirst_ + 1) % window;
      --minCount_;
    }
    while (minCount_ > 0 && minima_[(minFirst_ + minCount_ - 1) % window].gain >= wanted)
      --minCount_;
    minima_[(minFirst_ + minCount_) % window] = {frame_, wanted};
    ++minCount_;
    const double smallest = minima_[minFirst_].gain;

    smooth_ = std::min(smallest, smooth_ + (1 - smooth_) * release_);
    if (smooth_ > 1 - 1e-6) smooth_ = 1;  // back to passing the stream through unchanged
    sum_ += smooth_ - held_[heldAt_];
    held_[heldAt_] = smooth_;
    heldAt_ = (heldAt_ + 1) % window;
    // The running sum drifts by rounding; once every window it is summed afresh.
    if (heldAt_ == 0) {
      sum_ = 0;
      for (double h : held_) sum_ += h;
    }
    gain_ = std::min(1.0, sum_ / static_cast<double>(window));
    ++frame_;

    if (window_ == 1) {
      for (size_t c = 0; c < channels; ++c) frame[c] = static_cast<float>(frame[c] * gain_);
      continue;
    }
    float* delayed = &delay_[delayAt_ * channels];
    for (size_t c = 0; c < channels; ++c) {
      const float out = static_cast<float>(delayed[c] * gain_);
      delayed[c] = frame[c];
      frame[c] = out;
    }
    delayAt_ = (delayAt_ + 1) % (window - 1);
  }
}

// ---- Mixer

Mixer::Mixer(int rate, int channels)
    : rate_(std::max(rate, 1)),
      channels_(std::clamp(channels, 1, 2)),
      limiter_(rate_, channels_, kCeiling) {
  voices_.reserve(kMaxVoices);
  mix_.resize(static_cast<size_t>(kFirstMixFrames) * static_cast<size_t>(channels_));
}

void Mixer::SetOutputRate(int rate) {
  rate_ = std::max(rate, 1);
  limiter_ = Limiter(rate_, channels_, kCeiling);
}

bool Mixer::Playable(const ClipPtr& clip) {
  return clip && clip->channels >= 1 && clip->channels <= 2 && clip->sampleRate > 0 &&
         clip->frameCount() > 0;
}

float Mixer::SourceVolume(int source) const {
  auto it = volumes_.find(source);
  return it == volumes_.end() ? 1.0f : it->second;
}

Mixer::Voice* Mixer::FreeVoice() {
  if (voices_.size() < static_cast<size_t>(kMaxVoices)) return &voices_.emplace_back();
  Voice* oldest = nullptr;
  for (Voice& v : voices_)
    if (v.ended) return &v;
  for (Voice& v : voices_)
    if (!v.own && (!oldest || v.started < oldest->started)) oldest = &v;
  return oldest;
}

void Mixer::Play(int source, const ClipPtr& clip, float volume, bool loop) {
  SetVolume(source, volume);
  Stop(source);
  if (!Playable(clip)) return;
  Voice* v = FreeVoice();
  if (!v) return;
  Prepare(clip);
  *v = Voice{.clip = clip, .source = source, .own = true, .loop = loop, .started = ++plays_};
}

void Mixer::Stop(int source) {
  std::erase_if(voices_, [&](const Voice& v) { return v.own && v.source == source; });
}

void Mixer::SetVolume(int source, float volume) {
  volumes_[source] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void Mixer::PlayOneShot(int source, const ClipPtr& clip, float volumeScale) {
  if (!Playable(clip)) return;
  const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
  // The same clip started again a moment ago sounds as one, at the louder of the two scales:
  // stacked copies of one waveform would only add up to a louder, clipping copy of it.
  const auto window = static_cast<uint64_t>(kRepeatWindow * clip->sampleRate) * kOne;
  for (Voice& v : voices_)
    if (!v.own && !v.ended && v.source == source && v.clip == clip && v.position <= window) {
      v.scale = std::max(v.scale, scale);
      return;
    }
  Voice* v = FreeVoice();
  if (!v) return;
  Prepare(clip);
  *v = Voice{.clip = clip, .source = source, .scale = scale, .started = ++plays_};
}

void Mixer::Release(int source) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source; });
  volumes_.erase(source);
}

bool Mixer::IsPlaying(int source) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.own && v.source == source && !v.ended; });
}

int Mixer::voiceCount() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.ended; }));
}

void Mixer::DropEnded() {
  std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

// Fills the stream window with the clip's frames `first` to `first + count - 1`, counted on
// past its end: around again for a loop, silence otherwise.
const int16_t* Mixer::StreamWindow(const Voice& v, int64_t first, int64_t count) {
  const AudioClip& clip = *v.clip;
  const auto in = static_cast<size_t>(clip.channels);
  const auto length = static_cast<int64_t>(clip.streamedFrames);
  const size_t need = static_cast<size_t>(count) * in;
  if (window_.size() < need) window_.resize(need);  // sized ahead by Play, as a rule
  for (int64_t f = first; f < first + count;) {
    int16_t* to = &window_[static_cast<size_t>(f - first) * in];
    const int64_t left = first + count - f;
    int64_t from = f, run;
    if (v.loop) {
      from = ((f % length) + length) % length;
      run = std::min(left, length - from);
    } else if (f < 0) {
      run = std::min(left, -f);
      from = -1;
    } else if (f >= length) {
      run = left;
      from = -1;
    } else {
      run = std::min(left, length - f);
    }
    size_t got = 0;
    if (from >= 0) got = clip.stream->Read(static_cast<size_t>(from), static_cast<size_t>(run), to);
    std::fill(to + got * in, to + static_cast<size_t>(run) * in, int16_t{0});
    f += run;
  }
  return window_.data();
}

void Mixer::Mix(Voice& v, float* mix, int frames) {
  const AudioClip& clip = *v.clip;
  const int in = clip.channels;
  const bool streamed = clip.stream != nullptr;
  const auto length = static_cast<int64_t>(clip.frameCount());
  if (length == 0) {
    v.ended = true;
    return;
  }
  const uint64_t step =
      (static_cast<uint64_t>(clip.sampleRate) << 32) / static_cast<uint64_t>(rate_);
  const uint64_t end = static_cast<uint64_t>(length) << 32;
  // The frames at hand: the whole clip in memory, or for a streamed clip the stretch this
  // buffer reads (frames `first` on, counted on past the end), where the position runs on
  // unwrapped until the buffer is done.
  int64_t first = 0, count = length;
  const int16_t* s = clip.samples.data();
  if (streamed) {
    first = static_cast<int64_t>(v.position >> 32) - 1;
    count = static_cast<int64_t>((v.position + step * static_cast<uint64_t>(frames - 1)) >> 32) +
            3 - first;
    s = StreamWindow(v, first, count);
  }
  // The sample k of channel c: silence outside a clip in memory that does not loop.
  auto at = [&](int64_t k, int c) -> float {
    if (k < first || k >= first + count) {
      if (streamed || !v.loop) return 0;
      k = ((k % length) + length) % length;
    }
    return s[(k - first) * in + c];
  };

  const float target = SourceVolume(v.source) * (v.own ? 1.0f : v.scale) / kFullScale;
  const float gainFrom = v.lastGain < 0 ? target : v.lastGain;
  const float ramp = (target - gainFrom) / static_cast<float>(frames);
  for (int i = 0; i < frames; ++i) {
    if (v.position >= end) {
      if (!v.loop) {
        v.ended = true;
        break;
      }
      if (!streamed) v.position %= end;
    }
    const auto k = static_cast<int64_t>(v.position >> 32);
    const float t = static_cast<float>(v.position & (kOne - 1)) / static_cast<float>(kOne);
    float left, right;
    if (step == kOne && t == 0 && k >= first && k < first + count) {
      left = s[(k - first) * in];
      right = s[(k - first) * in + in - 1];
    } else if (k - 1 >= first && k + 2 < first + count) {
      const int16_t* p = s + (k - 1 - first) * in;
      left = Cubic(p[0], p[in], p[2 * in], p[3 * in], t);
      right = in == 1 ? left : Cubic(p[1], p[in + 1], p[2 * in + 1], p[3 * in + 1], t);
    } else {
      left = Cubic(at(k - 1, 0), at(k, 0), at(k + 1, 0), at(k + 2, 0), t);
      right = in == 1 ? left : Cubic(at(k - 1, 1), at(k, 1), at(k + 1, 1), at(k + 2, 1), t);
    }
    const float gain = gainFrom + ramp * static_cast<float>(i + 1);
    if (channels_ == 2) {
      mix[2 * i] += left * gain;
      mix[2 * i + 1] += right * gain;
    } else {
      mix[i] += 0.5f * (left + right) * gain;
    }
    v.position += step;
  }
  if (streamed && v.loop) v.position %= end;
  v.lastGain = target;
}

// Sizes the stream window for `clip` ahead, so that Render need not (on the audio thread).
void Mixer::Prepare(const ClipPtr& clip) {
  if (!clip->stream) return;
  const uint64_t step =
      (static_cast<uint64_t>(clip->sampleRate) << 32) / static_cast<uint64_t>(rate_);
  const auto frames =
      static_cast<size_t>((static_cast<uint64_t>(kFirstMixFrames) * step) >> 32) + 4;
  const size_t need = frames * static_cast<size_t>(clip->channels);
  if (window_.size() < need) window_.resize(need);
}

void Mixer::Render(int16_t* out, int frames) {
  if (frames <= 0) return;
  const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
  if (paused_) {
    std::fill(out, out + count, int16_t{0});
    return;
  }
  if (mix_.size() < count) mix_.resize(count);
  std::fill(mix_.begin(), mix_.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
  for (Voice& v : voices_)
    if (!v.ended) Mix(v, mix_.data(), frames);
  limiter_.Process(mix_.data(), frames);
  for (size_t i = 0; i < count; ++i)
    out[i] =
        static_cast<int16_t>(std::clamp(std::nearbyint(mix_[i] * kFullScale), -32768.0f, 32767.0f));
}

}  // namespace cw
