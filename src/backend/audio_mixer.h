// A software mixer for audio devices that hand out a raw sample stream (SDL's audio callback):
// voices of 16-bit clips resampled to the output rate as they play (nothing is converted ahead
// of time), each source's volume and each one-shot's scale, then a look-ahead limiter, so that
// sounds that pile up (four failure sounds at once, the music under a chime) never clip.
// Repeats of one clip on one source started within kRepeatWindow merge into one voice at the
// loudest of their scales. Streamed clips (AudioClip::stream) are read a buffer's worth at a
// time. Not thread safe: the device serialises calls and Render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "backend/loudness.h"
#include "platform/audio.h"

namespace cw {

// Keeps a stream below a ceiling with no audible distortion: the gain falls ahead of a peak
// over kLookaheadSeconds (the stream is delayed by as much) and comes back with a time constant
// of kReleaseSeconds. Below the ceiling the stream passes unchanged, only delayed. The page's
// limiter (web_limiter.js) is this one in JavaScript, with the same rules (backend/loudness.h).
class Limiter {
 public:
  static constexpr double kLookaheadSeconds = loudness::kLookaheadSeconds;
  static constexpr double kReleaseSeconds = loudness::kReleaseSeconds;

  // `ceiling` in full scale (1 = the largest 16-bit sample).
  Limiter(int rate, int channels, float ceiling);
  // Limits `frames` interleaved frames in place.
  void Process(float* samples, int frames);
  // The gain applied to the last frame (1 when nothing was limited lately).
  float gain() const { return static_cast<float>(gain_); }
  int latencyFrames() const { return window_ - 1; }

 private:
  struct Wanted {
    uint64_t frame;
    float gain;
  };

  int channels_, window_;
  float ceiling_;
  double release_;            // per-frame share of the way back towards 1
  std::vector<float> delay_;  // window_ - 1 frames, a ring
  size_t delayAt_ = 0;
  std::vector<double> held_;  // the last window_ smoothed gains, a ring
  size_t heldAt_ = 0;
  double sum_;  // of held_
  // The wanted gains of the window that may still be its smallest, in rising order: a ring.
  std::vector<Wanted> minima_;
  size_t minFirst_ = 0, minCount_ = 0;
  uint64_t frame_ = 0;
  double smooth_ = 1;
  double gain_ = 1;
};

class Mixer {
 public:
  static constexpr int kMaxVoices = 64;  // one-shots past this replace the oldest
  static constexpr double kRepeatWindow = loudness::kRepeatWindowSeconds;
  static constexpr float kCeiling = loudness::kCeiling;  // the limiter's, about -1 dBFS

  // Output: `rate` frames per second of `channels` (1 or 2) interleaved 16-bit samples.
  Mixer(int rate, int channels);

  // The output rate may change before the first Render (the device opened at another rate).
  void SetOutputRate(int rate);
  int rate() const { return rate_; }
  int channels() const { return channels_; }

  // As AudioDevice: the source's own clip (replacing what it played), its volume (0 to 1, for
  // the clip and its one-shots), one-shots on top at volume x scale (scales above 1 honoured).
  void Play(int source, const ClipPtr& clip, float volume, bool loop);
  void Stop(int source);
  void SetVolume(int source, float volume);
  void PlayOneShot(int source, const ClipPtr& clip, float volumeScale);
  void Release(int source);
  bool IsPlaying(int source) const;
  // Paused, Render gives silence and every voice (new ones too) keeps its place.
  void SetPaused(bool paused) { paused_ = paused; }

  // Mixes the next `frames` frames into `out` (frames x channels samples).
  void Render(int16_t* out, int frames);
  // Voices that ended give back their clips here, so that a clip's last owner never lets go of
  // it inside Render (a device's audio thread).
  void DropEnded();

  // Voices sounding or waiting to sound.
  int voiceCount() const;
  float limiterGain() const { return limiter_.gain(); }
  // Frames between a voice's sample and the output: the limiter's look-ahead.
  int latencyFrames() const { return limiter_.latencyFrames(); }

 private:
  struct Voice {
    ClipPtr clip;
    int source = 0;
    bool own = false;  // the source's own clip, not a one-shot
    bool loop = false;
    bool ended = false;
    float scale = 1;        // one-shots
    float lastGain = -1;    // the gain at the end of the last buffer; -1 before the first
    uint64_t position = 0;  // in frames of the clip, 32.32 fixed point
    long started = 0;
  };

  static bool Playable(const ClipPtr& clip);
  float SourceVolume(int source) const;
  void Prepare(const ClipPtr& clip);
  const int16_t* StreamWindow(const Voice& v, int64_t first, int64_t count);
  void Mix(Voice& v, float* mix, int frames);
  Voice* FreeVoice();

  int rate_, channels_;
  bool paused_ = false;
  long plays_ = 0;
  std::vector<Voice> voices_;  // kMaxVoices, reserved: Render never allocates
  std::map<int, float> volumes_;
  std::vector<float> mix_;
  std::vector<int16_t> window_;  // the stretch of a streamed clip that one buffer reads
  Limiter limiter_;
};

}  // namespace cw
