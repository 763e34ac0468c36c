/*
 * Passes audio requests on to the browser glue, keeping on this side just a map from clip address
 * to the glue's buffer id. Starting a sound first drops buffers whose clip has no other owner,
 * then converts the new clip if it has no entry yet. Volumes are cleaned on the way out.
 */
#include "backend/web_audio.h"

#include <algorithm>
#include <cmath>

#include "backend/loudness.h"
#include "backend/web_glue.h"

namespace cw {

namespace {

// NaN needs its own test, since std::clamp would hand it back unchanged.
float CleanVolume(float v) {
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
float CleanScale(float v) {
  return std::isnan(v) ? 0.0f : std::max(v, 0.0f);
}

}  // namespace

WebAudioDevice::WebAudioDevice() {
  cw_audio_init(loudness::kCeiling, loudness::kLookaheadSeconds, loudness::kReleaseSeconds,
                loudness::kRepeatWindowSeconds);
}

// The clip's AudioBuffer, made on first use; 0 when the clip cannot be played.
int WebAudioDevice::Convert(const ClipPtr& clip) {
  if (auto it = clips_.find(clip.get()); it != clips_.end()) return it->second.id;
  if (clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0) return 0;
  // A trailing partial frame is dropped: 5 stereo samples make 2 frames.
  size_t frames = clip->samples.size() / static_cast<size_t>(clip->channels);
  if (frames == 0) return 0;
  int id = cw_audio_clip(clip->samples.data(), static_cast<int>(frames), clip->channels,
                         clip->sampleRate);
  // A failed conversion is not remembered, so the next request tries again.
  if (id > 0) clips_.emplace(clip.get(), ClipEntry{clip, id});
  return id;
}

// Forgets the buffers of clips that nobody else holds; sounds still playing them go on, as the
// browser's nodes hold their buffers themselves.
void WebAudioDevice::DropUnusedClips() {
  std::erase_if(clips_, [](auto& item) {
    // The map's own reference counts as one. A clip about to be played is also held by the caller,
    // so its buffer survives.
    if (item.second.clip.use_count() > 1) return false;
    cw_audio_free_clip(item.second.id);
    return true;
  });
}

void WebAudioDevice::Play(int source, const ClipPtr& clip, float volume, bool loop) {
  if (!clip) {
    SetVolume(source, volume);
    Stop(source);
    return;
  }
  DropUnusedClips();
  // An unplayable clip still reaches the glue, as id 0, whereas PlayOneShot skips the call.
  cw_audio_play(source, Convert(clip), CleanVolume(volume), loop ? 1 : 0);
}

void WebAudioDevice::Stop(int source) {
  cw_audio_stop(source);
}

void WebAudioDevice::SetVolume(int source, float volume) {
  cw_audio_volume(source, CleanVolume(volume));
}

void WebAudioDevice::PlayOneShot(int source, const ClipPtr& clip, float volumeScale) {
  if (!clip) return;
  DropUnusedClips();
  if (int id = Convert(clip)) cw_audio_one_shot(source, id, CleanScale(volumeScale));
}

void WebAudioDevice::Release(int source) {
  cw_audio_release(source);
}

bool WebAudioDevice::IsPlaying(int source) const {
  return cw_audio_is_playing(source) != 0;
}

void WebAudioDevice::SetPaused(bool paused) {
  cw_audio_paused(paused ? 1 : 0);
}

}  // namespace cw
