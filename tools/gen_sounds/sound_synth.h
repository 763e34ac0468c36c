// The game's sound clips, synthesised from oscillators, filtered noise and envelopes: the effects
// and the background music loop. The generator (gen_sounds.cpp) writes them as the committed WAV
// files; the web page links this library and makes them at load instead of downloading them.
// Standard C++ only, no randomness beyond fixed-seed noise, no clock: the same samples every run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw::sounds {

// One finished clip: 16-bit mono samples at its own rate.
struct Clip {
  std::string name;  // file name without extension ("LuoDi"); the game asks for "Music/LuoDi"
  int sampleRate = 0;
  std::vector<int16_t> samples;
  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

// Every clip's name, effects first, the music ("BGM2") last.
const std::vector<std::string>& ClipNames();

// Synthesises the clip called `name`; a clip without samples for a name it does not know.
Clip Synthesise(std::string_view name);

// The clip as a RIFF/WAVE file: 16-bit signed PCM, mono.
std::string EncodeWav(const Clip& clip);

// The largest absolute sample, as a fraction of full scale.
double PeakOf(const Clip& clip);

}  // namespace cw::sounds
