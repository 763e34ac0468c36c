// Audio: clips loaded by resource path from the assets folder, audio sources that play one
// clip and any number of one-shots on top, and the device interface that backends implement.
// Loudness of a one-shot = source volume x its volume scale; scales above 1 are honoured and
// the device clips the result safely. The engine mixes nothing itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace cw {

// Decoded sound: 16-bit signed samples, interleaved when there are two channels.
struct AudioClip {
  std::string path;  // resource path, as requested ("Music/LuoDi")
  int sampleRate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;
  float lengthSeconds() const {
    return samples.empty()
               ? 0.0f
               : static_cast<float>(samples.size()) / static_cast<float>(channels * sampleRate);
  }
};

// Devices hold on to the clips they play, so a clip outlives its last owner while it sounds.
using ClipPtr = std::shared_ptr<const AudioClip>;

// Parses a RIFF/WAVE file of 16-bit PCM, mono or stereo; nullptr with `error` set otherwise.
std::unique_ptr<AudioClip> DecodeWav(std::string_view bytes, std::string* error = nullptr);

// What a backend provides. Sources are small integers handed out by Audio.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Plays the source's own clip from its beginning, replacing what that clip was playing.
  virtual void Play(int source, const ClipPtr& clip, float volume, bool loop) = 0;
  virtual void Stop(int source) = 0;  // the source's own clip; one-shots play on
  // Sets the source's volume (0 to 1); applies at once to its clip and its one-shots.
  virtual void SetVolume(int source, float volume) = 0;
  virtual void PlayOneShot(int source, const ClipPtr& clip, float volumeScale) = 0;
  // The source is gone: everything it plays stops.
  virtual void Release(int source) = 0;
  virtual bool IsPlaying(int source) const = 0;
  // The application went to the background (true) or came back (false).
  virtual void SetPaused(bool paused) { (void)paused; }
};

// A device that plays nothing and remembers what it was asked, for tests and headless runs.
class RecordingAudioDevice : public AudioDevice {
 public:
  struct Event {
    std::string what;  // "play", "stop", "volume", "oneshot", "release"
    int source = 0;
    std::string clip;
    float value = 0;  // volume or volume scale
  };
  void Play(int source, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int source) override;
  void SetVolume(int source, float volume) override;
  void PlayOneShot(int source, const ClipPtr& clip, float volumeScale) override;
  void Release(int source) override;
  bool IsPlaying(int source) const override;
  void SetPaused(bool paused) override { paused_ = paused; }

  // The latest requests, oldest first (at most kMaxEvents: a long run keeps only the latest).
  std::vector<Event> events;
  static constexpr size_t kMaxEvents = 8192;
  bool paused() const { return paused_; }

 private:
  void Record(Event e);
  std::map<int, bool> playing_;
  bool paused_ = false;
};

// The engine's audio service: the clip loader and the device.
class Audio {
 public:
  // Clips come from `assetsRoot`/<path>.wav. Without a device nothing sounds.
  Audio(std::string assetsRoot, AudioDevice* device);

  // Reads and decodes the clip at a resource path (no extension); nullptr when there is none.
  // Every call reads the file: caching is the caller's affair.
  ClipPtr Load(std::string_view path);
  int loadCount() const { return loads_; }
  const std::string& assetsRoot() const { return root_; }

  AudioDevice* device() { return device_; }
  void SetDevice(AudioDevice* device) { device_ = device; }
  int NewSource() { return nextSource_++; }

  // Sound requests as the game made them (path, record volume, effect factor), kept for
  // the headless runner's dump; taken and cleared by whoever reports them.
  struct Request {
    std::string path;
    float volume = 0;
    float fixVolume = 0;
  };
  void NoteRequest(Request r);
  std::vector<Request> TakeRequests();

 private:
  std::string root_;
  AudioDevice* device_;
  int nextSource_ = 1;
  int loads_ = 0;
  std::vector<Request> requests_;
};

// One audio source on a scene object: a clip, a volume 0 to 1, play, stop and one-shots.
class AudioSource : public Component {
 public:
  ~AudioSource() override;
  ClipPtr clip;
  bool loop = false;

  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0 to 1
  void Play();                   // the clip from its beginning
  void Stop();
  bool isPlaying() const;
  // Plays `clip` once over whatever sounds; loudness = volume() x volumeScale.
  void PlayOneShot(const ClipPtr& oneShot, float volumeScale);

 private:
  AudioDevice* Device();
  int source_ = 0;
  float volume_ = 1;
};

}  // namespace cw
