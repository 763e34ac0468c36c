// The desktop audio device: SDL's audio output fed by our own mixer (backend/audio_mixer.h),
// 16-bit stereo at the device's own rate. Clips are resampled as they play, so loading a clip
// costs nothing here; sounds that pile up go through the mixer's limiter. The device opens on a
// thread of its own, so that a slow or missing sound server never holds up the first frame;
// what is asked before it is open plays once it is. Music streaming from disk and 3D sound are
// left out.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "backend/audio_mixer.h"
#include "platform/audio.h"

struct SDL_Thread;

namespace cw {

class SdlAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 44100;  // asked for; the device may run at its own rate
  static constexpr int kBufferFrames = 1024;

  // Starts SDL's audio subsystem and opens the default output on a thread of its own (SDL's
  // video should be started first). When it does not open, the device stays silent and says
  // why once on standard error.
  SdlAudioDevice();
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void Play(int source, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int source) override;
  void SetVolume(int source, float volume) override;
  void PlayOneShot(int source, const ClipPtr& clip, float volumeScale) override;
  void Release(int source) override;
  bool IsPlaying(int source) const override;
  void SetPaused(bool paused) override;

  // Waits for the opening and tells whether the output opened; the rate it runs at (Hz).
  bool open();
  int sampleRate();
  // Voices sounding or waiting to sound.
  int voiceCount() const;
  // Called on the audio thread with every buffer handed to the output (frames x 2 samples),
  // for tests; an empty function stops it.
  void SetObserver(std::function<void(const int16_t* samples, int frames)> observer);

 private:
  enum class State { Opening, Open, Silent };

  void Open();
  void WaitOpen();
  static void Callback(void* self, uint8_t* stream, int length);
  // Holds the mixer; false once the device turned out silent (nothing is kept then).
  bool Usable() const;

  mutable std::mutex mutex_;  // the mixer, the observer and the state
  Mixer mixer_{kRate, 2};
  std::function<void(const int16_t*, int)> observer_;
  State state_ = State::Opening;
  bool paused_ = false;
  uint32_t device_ = 0;  // SDL_AudioDeviceID
  bool subsystem_ = false;
  SDL_Thread* opener_ = nullptr;  // an SDL thread: SDL cleans up what it kept for it
};

}  // namespace cw
