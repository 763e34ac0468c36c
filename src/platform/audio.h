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

// The samples of a clip that are read as they are needed instead of held in memory (long music
// on the desktop). Safe to use from any thread.
class ClipStream {
 public:
  virtual ~ClipStream() = default;
  // Reads frames first to first + count - 1 into `out` (count x channels samples); returns the
  // frames read, fewer only past the end or when reading fails.
  virtual size_t Read(size_t first, size_t count, int16_t* out) const = 0;
};

// Decoded sound: 16-bit signed samples, interleaved when there are two channels, in memory or,
// for a streamed clip, read through `stream`.
struct AudioClip {
  std::string path;  // resource path, as requested ("Music/LuoDi")
  int sampleRate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;              // empty for a streamed clip
  std::shared_ptr<const ClipStream> stream;  // set for a streamed clip only
  size_t streamedFrames = 0;                 // a streamed clip's length in frames
  size_t frameCount() const {
    return stream         ? streamedFrames
           : channels > 0 ? samples.size() / static_cast<size_t>(channels)
                          : 0;
  }
  float lengthSeconds() const {
    return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate)
                          : 0.0f;
  }
};

// Devices hold on to the clips they play, so a clip outlives its last owner while it sounds.
using ClipPtr = std::shared_ptr<const AudioClip>;

// Parses a RIFF/WAVE file of 16-bit PCM, mono or stereo; nullptr with `error` set otherwise.
std::unique_ptr<AudioClip> DecodeWav(std::string_view bytes, std::string* error = nullptr);
// The same read from `file`, its samples straight into the clip (the file's bytes are never
// held twice); files over `maxBytes` are refused. With `streamLongerThan` above 0, a clip
// longer than that many seconds keeps its samples in the file and reads them as it plays.
std::unique_ptr<AudioClip> ReadWavFile(const std::string& file, size_t maxBytes,
                                       std::string* error = nullptr, float streamLongerThan = 0);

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

  // Every request, for tests to read and clear. With keepEvents off the device only tracks
  // what plays, which is all a headless run needs; on, it keeps at most kMaxEvents (the oldest
  // half goes when full), so a long run that nobody reads does not grow.
  std::vector<Event> events;
  bool keepEvents = true;
  static constexpr size_t kMaxEvents = 8192;
  bool paused() const { return paused_; }

 private:
  void Note(Event e);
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
  // Clips longer than `seconds` are streamed from their files as they play (0, the default:
  // every clip is held in memory). For devices that read clips through ClipStream.
  void StreamClipsLongerThan(float seconds) { streamLongerThan_ = seconds; }
  int loadCount() const { return loads_; }
  // Clips that were missing may be there now (the web page's sounds arrive after its first
  // frame): callers that remembered a clip as missing look again when this count has moved.
  void ClipsArrived() { ++arrivals_; }
  int arrivals() const { return arrivals_; }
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
  int arrivals_ = 0;
  float streamLongerThan_ = 0;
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
