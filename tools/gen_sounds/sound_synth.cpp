#include "gen_sounds/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cw::sounds {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr int kEffectRate = 44100;
constexpr int kMusicRate = 22050;  // half rate keeps the long loop small

// The game plays each effect with a fixed volume factor and clips at full scale; peaks are set
// so that peak x factor comes to about 0.7 of full scale.
constexpr double kLoudness = 0.7;
double PeakFor(double factor) {
  return kLoudness / factor;
}

double MidiToHz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Raised-cosine step from 0 (x <= 0) to 1 (x >= 1); used for attacks, releases and fades.
double Smooth(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return 0.5 - 0.5 * std::cos(kPi * x);
}

// Exponential glide from `from` to `to` as x goes from 0 to 1.
double Glide(double from, double to, double x) {
  return from * std::pow(to / from, std::clamp(x, 0.0, 1.0));
}

// xorshift64* white noise in [-1, 1); each clip seeds its own so clips do not depend on order.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    uint64_t bits = (state_ * 0x2545F4914F6CDD1Dull) >> 11;
    return static_cast<double>(bits) / static_cast<double>(1ull << 52) - 1.0;
  }

 private:
  uint64_t state_;
};

// State-variable filter (trapezoidal form), stable while its cutoff sweeps every sample.
// `band` is normalised to unity gain at the centre frequency.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  void Tune(double cutoff, double q, int rate) {
    double g = std::tan(kPi * std::min(cutoff, 0.45 * rate) / rate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  Out Process(double x) {
    double v3 = x - ic2_;
    double v1 = a1_ * ic1_ + a2_ * v3;
    double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {v2, k_ * v1, x - k_ * v1 - v2};
  }

 private:
  double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
  double ic1_ = 0, ic2_ = 0;
};

// A mono buffer that grows as sounds are added to it.
struct Track {
  int rate;
  std::vector<double> s;
  explicit Track(int sampleRate) : rate(sampleRate) {}
  int Index(double seconds) const { return static_cast<int>(std::lround(seconds * rate)); }
  double& At(int i) {
    if (i >= static_cast<int>(s.size())) s.resize(i + 1, 0.0);
    return s[i];
  }
};

// A pitched voice: a set of partials (ratio to the fundamental, level, decay time constant in
// seconds, 0 for none), played once per detune offset, with attack, release and vibrato.
struct Partial {
  double ratio, amp, decay;
};
struct Timbre {
  std::vector<Partial> partials;
  std::vector<double> detuneCents = {0};
  double attack = 0.005;
  double release = 0.05;
  double vibratoRate = 0;
  double vibratoDepth = 0;  // fraction of the frequency
  double vibratoDelay = 0;  // seconds before the vibrato fades in (over the same span again)
  double driftCents = 0;    // pitch sag over the note, reached at note-off
};

// cos and sin of an angle that grows by a fixed step each sample, by rotating a unit phasor.
struct Rotor {
  double c = 1, s = 0, stepC = 1, stepS = 0;
  explicit Rotor(double step) : stepC(std::cos(step)), stepS(std::sin(step)) {}
  void Set(double angle) {
    c = std::cos(angle);
    s = std::sin(angle);
  }
  void Step() {
    double next = s * stepC + c * stepS;
    c = c * stepC - s * stepS;
    s = next;
  }
};

// The raised-cosine attack and release of a note of steady pitch, one factor per sample, by
// rotors set exactly again every kResync samples (and where the release begins).
constexpr int kResync = 512;
std::vector<double> NoteEnvelope(int count, double rate, double hold, const Timbre& tone) {
  std::vector<double> env(static_cast<size_t>(count));
  Rotor attack(kPi / (tone.attack * rate)), release(kPi / (tone.release * rate));
  bool released = false;
  for (int i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / rate;
    bool inRelease = t > hold;
    if (i % kResync == 0 || inRelease != released) {
      attack.Set(kPi * (t / tone.attack));
      release.Set(kPi * ((t - hold) / tone.release));
      released = inRelease;
    }
    double e = t < tone.attack ? 0.5 - 0.5 * attack.c : 1.0;
    if (inRelease) e *= t - hold >= tone.release ? 0.0 : 0.5 + 0.5 * release.c;
    env[static_cast<size_t>(i)] = e;
    attack.Step();
    release.Step();
  }
  return env;
}

// A partial of steady pitch under a note's envelope. The sine advances by rotating phasors
// (four lanes, one sample apart, each turned by four samples' angle, so that the lanes do not
// wait on each other) and the decay by a factor; both are set exactly again every kResync
// samples so that rounding cannot build up. Far cheaper than a sine and an exponential per
// sample, with the same 16-bit samples.
void AddSteadyPartial(Track& track, int first, const std::vector<double>& env, double f,
                      double level, double decay) {
  constexpr int kLanes = 4;
  static_assert(kResync % kLanes == 0);
  const int count = static_cast<int>(env.size());
  const double rate = track.rate;
  const double w = kTwoPi * f / rate;
  const double stepC = std::cos(kLanes * w), stepS = std::sin(kLanes * w);
  const double decayStep4 = decay > 0 ? std::exp(-kLanes / (decay * rate)) : 1.0;
  double c[kLanes], s[kLanes], d[kLanes];
  track.At(first + count - 1);
  double* out = track.s.data() + first;
  const double* e = env.data();
  for (int block = 0; block < count; block += kResync) {
    for (int j = 0; j < kLanes; ++j) {
      int i = block + j;
      double phase = std::fmod(w * i, kTwoPi);
      c[j] = std::cos(phase);
      s[j] = std::sin(phase);
      d[j] = decay > 0 ? std::exp(-(static_cast<double>(i) / rate) / decay) : 1.0;
    }
    int end = std::min(count, block + kResync);
    int i = block;
    for (; i + kLanes <= end; i += kLanes)
      for (int j = 0; j < kLanes; ++j) {
        out[i + j] += level * (e[i + j] * d[j]) * s[j];
        double next = s[j] * stepC + c[j] * stepS;
        c[j] = c[j] * stepC - s[j] * stepS;
        s[j] = next;
        d[j] *= decayStep4;
      }
    for (int j = 0; i < end; ++i, ++j) out[i] += level * (e[i] * d[j]) * s[j];
  }
}

// The pitch factor of a note with vibrato or drift, per sample.
std::vector<double> NoteBend(int count, double rate, double hold, const Timbre& tone) {
  std::vector<double> bend(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / rate;
    double b = 1.0;
    if (tone.vibratoDepth > 0) {
      double depth = tone.vibratoDepth * Smooth((t - tone.vibratoDelay) / tone.vibratoDelay);
      b += depth * std::sin(kTwoPi * tone.vibratoRate * t);
    }
    if (tone.driftCents != 0)
      b *= std::pow(2.0, tone.driftCents * std::min(t / hold, 1.0) / 1200.0);
    bend[static_cast<size_t>(i)] = b;
  }
  return bend;
}

// A partial whose pitch follows `bend`: its phase advances by a different step each sample.
void AddBentPartial(Track& track, int first, const std::vector<double>& env,
                    const std::vector<double>& bend, double f, double level, double decay) {
  const int count = static_cast<int>(env.size());
  const double rate = track.rate;
  const double decayStep = decay > 0 ? std::exp(-1.0 / (decay * rate)) : 1.0;
  double d = 1, phase = 0;
  track.At(first + count - 1);
  double* out = track.s.data() + first;
  for (int i = 0; i < count; ++i) {
    if (i % kResync == 0) d = decay > 0 ? std::exp(-(static_cast<double>(i) / rate) / decay) : 1.0;
    out[i] += level * (env[static_cast<size_t>(i)] * d) * std::sin(phase);
    phase = std::fmod(phase + kTwoPi * f * bend[static_cast<size_t>(i)] / rate, kTwoPi);
    d *= decayStep;
  }
}

// Adds a note: it starts at `start`, is released `hold` seconds later and rings for the
// timbre's release after that.
void AddNote(Track& track, double start, double hold, double freq, double gain,
             const Timbre& tone) {
  int first = track.Index(start);
  int count = track.Index(hold + tone.release);
  if (count <= 0) return;
  double copies = static_cast<double>(tone.detuneCents.size());
  bool steady = tone.vibratoDepth <= 0 && tone.driftCents == 0;
  std::vector<double> env = NoteEnvelope(count, track.rate, hold, tone);
  std::vector<double> bend;
  if (!steady) bend = NoteBend(count, track.rate, hold, tone);
  for (double cents : tone.detuneCents) {
    double base = freq * std::pow(2.0, cents / 1200.0);
    for (const Partial& p : tone.partials) {
      double f = base * p.ratio;
      if (f >= 0.45 * track.rate) continue;
      if (steady) {
        AddSteadyPartial(track, first, env, f, gain / copies * p.amp, p.decay);
        continue;
      }
      AddBentPartial(track, first, env, bend, f, gain / copies * p.amp, p.decay);
    }
  }
}

// A sine whose pitch glides exponentially from f0 to f1 over `glideTime`, with a short attack
// and an exponential decay; the body of thuds and booms.
void AddSweep(Track& track, double start, double length, double f0, double f1, double glideTime,
              double gain, double attack, double decay) {
  int first = track.Index(start);
  int count = track.Index(length);
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / track.rate;
    double env = Smooth(t / attack) * std::exp(-t / decay);
    track.At(first + i) += gain * env * std::sin(phase);
    phase = std::fmod(phase + kTwoPi * Glide(f0, f1, t / glideTime) / track.rate, kTwoPi);
  }
}

// Filtered noise: `shape(t)` gives the filter cutoff (Hz) and the level at time t into the
// burst; `mode` picks the low-pass, band-pass or high-pass output.
enum class Pass { kLow, kBand, kHigh };
template <typename Shape>
void AddNoise(Track& track, Noise& noise, double start, double length, Pass mode, double q,
              Shape shape) {
  int first = track.Index(start);
  int count = track.Index(length);
  Svf filter;
  for (int i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / track.rate;
    auto [cutoff, level] = shape(t);
    filter.Tune(cutoff, q, track.rate);
    Svf::Out out = filter.Process(noise.Next());
    double v = mode == Pass::kLow ? out.low : mode == Pass::kBand ? out.band : out.high;
    track.At(first + i) += level * v;
  }
}

// Small Schroeder reverb (four damped combs into two all-passes) for the music. It runs over
// the whole buffer, tail included, so the tail can be wrapped to the start with everything else.
std::vector<double> Reverb(const std::vector<double>& in, int rate, double feedback) {
  const double scale = rate / 22050.0;
  const int combDelays[] = {613, 673, 727, 797};
  const int allpassDelays[] = {241, 83};
  constexpr double kDamp = 0.35;
  constexpr double kAllpassGain = 0.5;
  std::vector<double> out(in.size(), 0.0);
  for (int d : combDelays) {
    std::vector<double> line(static_cast<size_t>(d * scale), 0.0);
    size_t at = 0;
    double damped = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      double y = line[at];
      damped = y * (1 - kDamp) + damped * kDamp;
      line[at] = in[i] + damped * feedback;
      out[i] += y * 0.25;
      at = (at + 1) % line.size();
    }
  }
  for (int d : allpassDelays) {
    std::vector<double> line(static_cast<size_t>(d * scale), 0.0);
    size_t at = 0;
    for (double& v : out) {
      double delayed = line[at];
      double w = v + kAllpassGain * delayed;
      line[at] = w;
      v = delayed - kAllpassGain * w;
      at = (at + 1) % line.size();
    }
  }
  return out;
}

// A rendered clip: samples already scaled to their intended peak.
struct Rendered {
  std::string name;
  int rate;
  std::vector<double> s;
};

double Peak(const std::vector<double>& s) {
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  return peak;
}

void ScaleToPeak(std::vector<double>& s, double peak) {
  double have = Peak(s);
  if (have <= 0) return;
  for (double& v : s) v *= peak / have;
}

// Cuts an effect to its length, takes out DC with a 20 Hz high-pass, fades both ends so
// neither clicks, and scales it to its peak.
Rendered FinishEffect(std::string name, Track track, double seconds, double fadeIn, double fadeOut,
                      double peak) {
  std::vector<double> s = std::move(track.s);
  s.resize(static_cast<size_t>(std::lround(seconds * track.rate)), 0.0);
  const double r = std::exp(-kTwoPi * 20.0 / track.rate);
  double prevIn = 0, prevOut = 0;
  for (double& v : s) {
    double y = v - prevIn + r * prevOut;
    prevIn = v;
    prevOut = y;
    v = y;
  }
  const double n = static_cast<double>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / track.rate;
    double left = (n - 1 - static_cast<double>(i)) / track.rate;
    s[i] *= Smooth(t / fadeIn) * Smooth(left / fadeOut);
  }
  ScaleToPeak(s, peak);
  return {std::move(name), track.rate, std::move(s)};
}

// ---- The effects ----

// One column note: a soft mallet on a wooden bar. The bar's overtones sit near 4x and 10x the
// fundamental and die away much faster than it; a few ms of dull noise is the mallet's contact.
Rendered MalletNote(const char* name, double freq, uint64_t seed) {
  constexpr double kLength = 0.25;
  Track track(kEffectRate);
  Timbre mallet;
  mallet.partials = {{1.0, 1.0, 0.085}, {3.93, 0.22, 0.022}, {9.8, 0.05, 0.008}};
  mallet.attack = 0.003;
  mallet.release = 0.01;
  AddNote(track, 0, kLength, freq, 1.0, mallet);
  Noise noise(seed);
  AddNoise(track, noise, 0, 0.012, Pass::kLow, 0.7, [&](double t) {
    return std::pair{freq * 6, 0.12 * std::exp(-t / 0.003)};
  });
  return FinishEffect(name, std::move(track), kLength, 0.002, 0.03, PeakFor(2));
}

// A piece lands: a sine falling 120 -> 60 Hz with a little second harmonic (so small speakers
// still give it some body) and a puff of low-passed noise.
Rendered Landing() {
  constexpr double kLength = 0.15;
  Track track(kEffectRate);
  AddSweep(track, 0, kLength, 120, 60, 0.12, 1.0, 0.003, 0.05);
  AddSweep(track, 0, kLength, 240, 120, 0.12, 0.3, 0.003, 0.03);
  Noise noise(11);
  AddNoise(track, noise, 0, 0.06, Pass::kLow, 0.7, [](double t) {
    return std::pair{Glide(900, 300, t / 0.05), 0.45 * std::exp(-t / 0.012)};
  });
  return FinishEffect("LuoDi", std::move(track), kLength, 0.002, 0.03, PeakFor(2));
}

// A row clears: a C major triad of bells (C6 E6 G6) struck a few ms apart, with a slightly
// detuned twin on each fundamental so it shimmers, and an octave sparkle on top.
Rendered RowClear() {
  constexpr double kLength = 0.5;
  Track track(kEffectRate);
  Timbre bell;
  bell.partials = {{1.0, 1.0, 0.2}, {1.0025, 0.5, 0.16}, {2.0, 0.3, 0.09}, {3.01, 0.1, 0.05}};
  bell.attack = 0.002;
  bell.release = 0.02;
  const int notes[] = {84, 88, 91};
  for (int i = 0; i < 3; ++i) AddNote(track, 0.035 * i, kLength, MidiToHz(notes[i]), 1.0, bell);
  Timbre sparkle = bell;
  sparkle.partials = {{1.0, 1.0, 0.08}};
  AddNote(track, 0.1, kLength, MidiToHz(96), 0.35, sparkle);
  return FinishEffect("XiaoChu", std::move(track), kLength, 0.001, 0.06, PeakFor(3));
}

// The first bomb: a noise burst whose low-pass closes from 4 kHz to 150 Hz, over a rumble of
// deep noise and a falling sub tone, lightly saturated for grit.
Rendered Bomb() {
  constexpr double kLength = 0.8;
  Track track(kEffectRate);
  Noise noise(21);
  AddNoise(track, noise, 0, kLength, Pass::kLow, 0.8, [](double t) {
    return std::pair{Glide(4000, 150, t / 0.6), std::exp(-t / 0.16)};
  });
  AddNoise(track, noise, 0, kLength, Pass::kLow, 1.0, [](double t) {
    return std::pair{140.0, 3.0 * Smooth(t / 0.01) * std::exp(-t / 0.28)};
  });
  AddSweep(track, 0, kLength, 60, 32, 0.6, 0.5, 0.004, 0.25);
  for (double& v : track.s) v = std::tanh(1.6 * v);
  return FinishEffect("Boom", std::move(track), kLength, 0.003, 0.1, PeakFor(2));
}

// The second bomb: a rising whoosh (band-passed noise and a tone climbing together) that
// breaks into a harder, deeper boom with a crack on top.
Rendered BigBomb() {
  constexpr double kLength = 1.0;
  constexpr double kImpact = 0.42;
  Track track(kEffectRate);
  Noise noise(31);
  AddNoise(track, noise, 0, kImpact + 0.05, Pass::kBand, 3.0, [&](double t) {
    double x = t / kImpact;
    double level = t < kImpact ? 1.2 * x * x : 1.2 * std::exp(-(t - kImpact) / 0.012);
    return std::pair{Glide(250, 3500, x), level};
  });
  Timbre riser;
  riser.partials = {{1.0, 1.0, 0}, {2.0, 0.3, 0}};
  riser.attack = 0.3;
  riser.release = 0.02;
  riser.driftCents = 2400;  // two octaves up by the impact
  AddNote(track, 0, kImpact, 200, 0.2, riser);
  AddNoise(track, noise, kImpact, 0.05, Pass::kHigh, 0.7, [](double t) {
    return std::pair{2500.0, 0.8 * std::exp(-t / 0.008)};
  });
  AddNoise(track, noise, kImpact, kLength - kImpact, Pass::kLow, 0.9, [](double t) {
    return std::pair{Glide(6000, 100, t / 0.5), 1.2 * std::exp(-t / 0.2)};
  });
  AddNoise(track, noise, kImpact, kLength - kImpact, Pass::kLow, 1.0, [](double t) {
    return std::pair{110.0, 4.0 * Smooth(t / 0.008) * std::exp(-t / 0.3)};
  });
  AddSweep(track, kImpact, kLength - kImpact, 75, 28, 0.5, 0.8, 0.003, 0.3);
  for (double& v : track.s) v = std::tanh(1.8 * v);
  return FinishEffect("Boom2", std::move(track), kLength, 0.003, 0.12, PeakFor(2));
}

// A bright plucked voice for the level-won jingle.
Timbre BrightPluck(double decay) {
  Timbre t;
  t.partials = {{1.0, 1.0, decay},
                {2.0, 0.45, decay * 0.5},
                {3.0, 0.25, decay * 0.35},
                {4.0, 0.1, decay * 0.25}};
  t.detuneCents = {-4, 4};
  t.attack = 0.004;
  t.release = 0.08;
  return t;
}

// Level won: a rising G4 C5 E5 G5 arpeggio that lands on a held C major chord.
Rendered LevelWon() {
  constexpr double kLength = 1.5;
  Track track(kEffectRate);
  const int arpeggio[] = {67, 72, 76, 79};
  for (int i = 0; i < 4; ++i)
    AddNote(track, 0.1 * i, 0.16, MidiToHz(arpeggio[i]), 0.8, BrightPluck(0.25));
  Timbre held = BrightPluck(1.2);
  held.vibratoRate = 5.5;
  held.vibratoDepth = 0.003;
  held.vibratoDelay = 0.25;
  const int chord[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    double start = 0.45 + 0.015 * i;  // a quick strum rather than one hard edge
    AddNote(track, start, kLength - start, MidiToHz(chord[i]), 0.6, held);
  }
  return FinishEffect("XiaYiGuan", std::move(track), kLength, 0.002, 0.35, PeakFor(1.5));
}

// Game over: G4 Eb4 D4 C4 falling slowly in a soft reedy voice; the last note sags a little
// and wavers over a quiet C minor chord.
Rendered GameOver() {
  constexpr double kLength = 1.5;
  Track track(kEffectRate);
  Timbre reed;
  reed.partials = {{1.0, 1.0, 0.9}, {2.0, 0.4, 0.5}, {3.0, 0.22, 0.3}, {4.0, 0.08, 0.2}};
  reed.attack = 0.025;
  reed.release = 0.07;
  const int phrase[] = {67, 63, 62};
  for (int i = 0; i < 3; ++i) AddNote(track, 0.28 * i, 0.27, MidiToHz(phrase[i]), 1.0, reed);
  Timbre last = reed;
  last.vibratoRate = 4.5;
  last.vibratoDepth = 0.006;
  last.vibratoDelay = 0.15;
  last.driftCents = -25;
  AddNote(track, 0.84, kLength - 0.84, MidiToHz(60), 1.0, last);
  Timbre pad = reed;
  pad.partials = {{1.0, 1.0, 0}, {2.0, 0.2, 0}};
  pad.attack = 0.2;
  const int chord[] = {48, 55, 63};
  for (int n : chord) AddNote(track, 0.84, kLength - 0.84, MidiToHz(n), 0.22, pad);
  return FinishEffect("ShiBai", std::move(track), kLength, 0.002, 0.3, PeakFor(2));
}

// A button: a tiny wooden tock, a sine dropping 1.6 -> 1.2 kHz over a few ms with a faint
// high tick of noise.
Rendered Click() {
  constexpr double kLength = 0.06;
  Track track(kEffectRate);
  AddSweep(track, 0, kLength, 1600, 1200, 0.01, 1.0, 0.0008, 0.009);
  AddSweep(track, 0, kLength, 4100, 3800, 0.01, 0.15, 0.0008, 0.004);
  Noise noise(41);
  AddNoise(track, noise, 0, 0.01, Pass::kBand, 1.5, [](double t) {
    return std::pair{5000.0, 0.25 * std::exp(-t / 0.0015)};
  });
  return FinishEffect("AnNiu", std::move(track), kLength, 0.0008, 0.015, PeakFor(1));
}

// The hub turns: two band-passes over noise sweeping up together, swelling then fading.
Rendered Turn() {
  constexpr double kLength = 0.2;
  Track track(kEffectRate);
  Noise noise(51);
  auto swell = [&](double t) {
    double x = t / kLength;
    return x < 0.4 ? Smooth(x / 0.4) : 1.0 - Smooth((x - 0.4) / 0.6);
  };
  AddNoise(track, noise, 0, kLength, Pass::kBand, 2.0, [&](double t) {
    return std::pair{Glide(500, 2200, t / kLength), swell(t)};
  });
  AddNoise(track, noise, 0, kLength, Pass::kBand, 4.0, [&](double t) {
    return std::pair{Glide(1100, 4200, t / kLength), 0.4 * swell(t)};
  });
  return FinishEffect("XuanZhuan", std::move(track), kLength, 0.005, 0.02, PeakFor(2));
}

// ---- The music ----

// A calm loop in F major at 100 bpm: sixteen bars over an eight-chord progression played
// twice, with a soft pad, a plucked bass, an eighth-note arpeggio, and a melody the second
// time round. It is rendered with room for its tails, then the tails are folded back onto the
// start, so the loop point is seamless.
Rendered Music() {
  constexpr int kBars = 16;
  constexpr int kBeatsPerBar = 4;
  constexpr double kBeat = 60.0 / 100.0;  // 13230 samples at 22050 Hz: bars are exact
  constexpr double kBar = kBeat * kBeatsPerBar;
  constexpr double kTail = 4.0;  // longest release plus reverb decay, with margin

  struct Chord {
    int bass;      // root, for the bass line
    int fifth;     // the bass's second note
    int voice[3];  // pad voicing, led smoothly from chord to chord
  };
  const Chord progression[8] = {
      {41, 48, {57, 60, 65}},  // F
      {36, 43, {55, 60, 64}},  // C
      {38, 45, {57, 62, 65}},  // Dm
      {45, 40, {57, 60, 64}},  // Am
      {46, 41, {58, 62, 65}},  // Bb
      {41, 48, {57, 60, 65}},  // F
      {43, 38, {58, 62, 67}},  // Gm
      {36, 43, {55, 60, 64}},  // C
  };

  // Melody for bars 9-16: (midi note, beats), 0 for a rest.
  const std::vector<std::pair<int, double>> melody = {
      {69, 1},   {72, 1},   {77, 1.5}, {76, 0.5},  // F
      {76, 2},   {74, 1},   {72, 1},               // C
      {74, 1.5}, {77, 0.5}, {81, 1},   {79, 1},    // Dm
      {76, 3},   {72, 1},                          // Am
      {74, 1},   {77, 1},   {81, 1.5}, {79, 0.5},  // Bb
      {77, 2},   {72, 2},                          // F
      {74, 1},   {70, 1},   {67, 1},   {70, 1},    // Gm
      {72, 3},   {0, 1},                           // C
  };

  Timbre pad;
  pad.partials = {{1.0, 1.0, 0}, {2.0, 0.2, 0}, {3.0, 0.05, 0}};
  pad.detuneCents = {-7, 0, 7};
  pad.attack = 0.5;
  pad.release = 0.9;

  Timbre bass;
  bass.partials = {{1.0, 1.0, 0.8}, {2.0, 0.6, 0.35}, {3.0, 0.2, 0.2}};
  bass.attack = 0.008;
  bass.release = 0.1;

  Timbre arp;
  arp.partials = {{1.0, 1.0, 0.3}, {3.93, 0.08, 0.05}};
  arp.attack = 0.004;
  arp.release = 0.2;

  Timbre lead;
  lead.partials = {{1.0, 1.0, 2.5}, {2.0, 0.12, 1.0}, {3.0, 0.04, 0.6}};
  lead.attack = 0.04;
  lead.release = 0.18;
  lead.vibratoRate = 5.0;
  lead.vibratoDepth = 0.004;
  lead.vibratoDelay = 0.25;

  Track dry(kMusicRate), send(kMusicRate);
  const int loopLength = dry.Index(kBars * kBar);
  const int renderLength = loopLength + dry.Index(kTail);
  dry.s.assign(renderLength, 0.0);
  send.s.assign(renderLength, 0.0);

  // Each part goes to the dry mix and, at its own level, to the reverb.
  auto play = [&](double start, double hold, int note, double gain, double wet, const Timbre& t) {
    Track part(kMusicRate);
    AddNote(part, 0, hold, MidiToHz(note), gain, t);
    int first = dry.Index(start);
    for (size_t i = 0; i < part.s.size(); ++i) {
      dry.s[first + i] += part.s[i];
      send.s[first + i] += wet * part.s[i];
    }
  };

  const int arpPattern[2][8] = {{0, 1, 2, 3, 2, 1, 2, 1}, {0, 2, 1, 3, 1, 2, 3, 2}};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = progression[bar % 8];
    double t0 = bar * kBar;
    for (int n : c.voice) play(t0, kBar, n, 0.16, 0.35, pad);
    play(t0, 1.9 * kBeat, c.bass, 0.33, 0.0, bass);
    play(t0 + 2 * kBeat, 1.9 * kBeat, c.fifth, 0.28, 0.0, bass);
    const int tones[4] = {c.voice[0] + 12, c.voice[1] + 12, c.voice[2] + 12, c.voice[0] + 24};
    for (int step = 0; step < 8; ++step) {
      int note = tones[arpPattern[(bar / 8) % 2][step]];
      double accent = step % 2 == 0 ? 1.0 : 0.7;
      play(t0 + step * 0.5 * kBeat, 0.45 * kBeat, note, 0.2 * accent, 0.5, arp);
    }
  }
  double at = 8 * kBar;
  for (auto [note, beats] : melody) {
    if (note != 0) play(at, beats * kBeat - 0.08, note, 0.3, 0.4, lead);
    at += beats * kBeat;
  }

  std::vector<double> wet = Reverb(send.s, kMusicRate, 0.8);
  std::vector<double> s(loopLength, 0.0);
  for (int i = 0; i < renderLength; ++i) s[i % loopLength] += dry.s[i] + 0.6 * wet[i];

  // Take out DC with the mean rather than a filter: a constant keeps the loop seamless.
  double mean = 0;
  for (double v : s) mean += v;
  mean /= static_cast<double>(s.size());
  for (double& v : s) v -= mean;
  ScaleToPeak(s, 0.5);
  return {"BGM2", kMusicRate, std::move(s)};
}

// Full scale is 32767: the samples' doubles, rounded to the nearest step and clamped.
std::vector<int16_t> Quantise(const std::vector<double>& s) {
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(std::lround(s[i] * 32767.0), -32768L, 32767L));
  return out;
}

struct Recipe {
  const char* name;
  std::function<Rendered()> make;
};

const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> recipes = {
      {"Fa", [] { return MalletNote("Fa", 349.23, 1); }},
      {"So", [] { return MalletNote("So", 392.00, 2); }},
      {"La", [] { return MalletNote("La", 440.00, 3); }},
      {"Xi", [] { return MalletNote("Xi", 493.88, 4); }},
      {"Do", [] { return MalletNote("Do", 523.25, 5); }},
      {"LuoDi", Landing},
      {"XiaoChu", RowClear},
      {"Boom", Bomb},
      {"Boom2", BigBomb},
      {"XiaYiGuan", LevelWon},
      {"ShiBai", GameOver},
      {"AnNiu", Click},
      {"XuanZhuan", Turn},
      {"BGM2", Music},
  };
  return recipes;
}

void PutU16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

}  // namespace

const std::vector<std::string>& ClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Recipe& r : Recipes()) out.emplace_back(r.name);
    return out;
  }();
  return names;
}

Clip Synthesise(std::string_view name) {
  for (const Recipe& r : Recipes())
    if (name == r.name) {
      Rendered rendered = r.make();
      return {std::move(rendered.name), rendered.rate, Quantise(rendered.s)};
    }
  return {std::string(name), 0, {}};
}

std::string EncodeWav(const Clip& clip) {
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  PutU32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, 1);  // mono
  PutU32(out, static_cast<uint32_t>(clip.sampleRate));
  PutU32(out, static_cast<uint32_t>(clip.sampleRate * 2));
  PutU16(out, 2);   // bytes per frame
  PutU16(out, 16);  // bits per sample
  out += "data";
  PutU32(out, dataBytes);
  for (int16_t v : clip.samples) PutU16(out, static_cast<uint16_t>(v));
  return out;
}

double PeakOf(const Clip& clip) {
  int peak = 0;
  for (int16_t v : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak / 32767.0;
}

}  // namespace cw::sounds
