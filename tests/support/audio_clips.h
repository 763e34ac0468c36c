// Clips made in memory for the audio tests: a constant level and a sine, mono, at any rate.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/audio.h"

namespace cw::test {

// `seconds` of `value` in every sample.
inline ClipPtr ConstantClip(int16_t value, float seconds, int rate = 44100, int channels = 1) {
  auto clip = std::make_shared<AudioClip>();
  clip->path = "Test/Constant";
  clip->sampleRate = rate;
  clip->channels = channels;
  clip->samples.assign(
      static_cast<size_t>(static_cast<float>(rate) * seconds) * static_cast<size_t>(channels),
      value);
  return clip;
}

// `seconds` of a sine of `hz`, peaking at `amplitude` of full scale.
inline ClipPtr SineClip(double hz, double amplitude, float seconds, int rate = 44100) {
  auto clip = std::make_shared<AudioClip>();
  clip->path = "Test/Sine";
  clip->sampleRate = rate;
  clip->samples.resize(static_cast<size_t>(static_cast<float>(rate) * seconds));
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = static_cast<int16_t>(std::lround(
        amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
  return clip;
}

}  // namespace cw::test
