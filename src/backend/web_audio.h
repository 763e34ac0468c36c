// The web page's audio device: Web Audio through the glue in web_audio.js. Each clip becomes
// an AudioBuffer once; a source is a gain node (its volume) that its own clip and its one-shots
// (each with a gain of its own, which may exceed 1) play into, and the whole mix passes a clip
// guard. The browser keeps the sound suspended until the player's first touch, click or key.
#pragma once

#include <map>

#include "platform/audio.h"

namespace cw {

class WebAudioDevice : public AudioDevice {
 public:
  WebAudioDevice();
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  void Play(int source, const ClipPtr& clip, float volume, bool loop) override;
  void Stop(int source) override;
  void SetVolume(int source, float volume) override;
  void PlayOneShot(int source, const ClipPtr& clip, float volumeScale) override;
  void Release(int source) override;
  bool IsPlaying(int source) const override;
  void SetPaused(bool paused) override;

  size_t cachedClipCount() const { return clips_.size(); }

 private:
  struct ClipEntry {
    ClipPtr clip;  // keeps the address from being reused while the entry exists
    int id = 0;    // the glue's AudioBuffer
  };
  int Convert(const ClipPtr& clip);
  void DropUnusedClips();

  std::map<const AudioClip*, ClipEntry> clips_;
};

}  // namespace cw
