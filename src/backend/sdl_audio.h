// The desktop audio device: SDL_mixer at 44100 Hz, stereo, 16-bit. Each source plays its own
// clip on a channel of its own and its one-shots on free channels; gains above 1 go through a
// per-channel effect that clips to the 16-bit range. Music streaming and 3D sound are left out.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio.h"

struct Mix_Chunk;

namespace cw {

// Multiplies 16-bit samples by `gain` in place, rounding and clamping to -32768..32767.
void ApplyGain(int16_t* samples, size_t count, float gain);

class SdlMixerDevice : public AudioDevice {
 public:
  static constexpr int kMaxChannels = 64;  // one-shots past this replace the oldest one-shot

  // Opens the mixer (SDL's audio subsystem is started and stopped with the device). When the
  // mixer does not open, the device stays silent and says why once on standard error.
  SdlMixerDevice();
  ~SdlMixerDevice() override;
  SdlMixerDevice(const SdlMixerDevice&) = delete;
  SdlMixerDevice& operator=(const SdlMixerDevice&) = delete;

  void Play(int source, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int source) override;
  void SetVolume(int source, float volume) override;
  void PlayOneShot(int source, const ClipPtr& clip, float volumeScale) override;
  void Release(int source) override;
  bool IsPlaying(int source) const override;
  void SetPaused(bool paused) override;

  // Whether the mixer opened; the format it runs at (Hz, channels).
  bool open() const { return open_; }
  int sampleRate() const { return rate_; }
  int channelCount() const { return channels_; }
  // Clips held converted to the mixer's format.
  size_t cachedClipCount() const { return clips_.size(); }

 private:
  struct ClipEntry {
    ClipPtr clip;  // keeps the samples alive while they sound
    std::vector<uint8_t> pcm;
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    bool busy = false;  // given to a sound that may still be playing
    int source = 0;
    bool own = false;  // the source's own clip rather than a one-shot
    float scale = 1;   // one-shot volume scale
    const ClipEntry* clip = nullptr;
    long started = 0;
    bool effect = false;         // the gain effect is registered
    std::atomic<float> gain{1};  // read by the mixer thread
  };

  const ClipEntry* Convert(const ClipPtr& clip);
  void DropUnusedClips();
  bool Live(int channel) const;
  int FreeChannel();
  int OwnChannel(int source) const;
  void Start(int channel, int source, bool own, float scale, const ClipEntry& clip, bool loop);
  void ApplyVolume(int channel);
  float SourceVolume(int source) const;
  static void GainEffect(int channel, void* stream, int length, void* gain);

  bool open_ = false;
  bool paused_ = false;
  int rate_ = 44100, channels_ = 2;
  int allocated_ = 0;  // mixer channels allocated
  long plays_ = 0;
  std::map<const AudioClip*, std::unique_ptr<ClipEntry>> clips_;
  std::map<int, float> volumes_;
  std::array<Channel, kMaxChannels> channelState_;  // fixed: the effect holds their addresses
};

}  // namespace cw
