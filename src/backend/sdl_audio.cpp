#include "backend/sdl_audio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

namespace cw {

namespace {

constexpr int kRate = 44100;
constexpr int kFirstChannels = 16;  // channels allocated at start; doubled when all are busy
constexpr int kBufferFrames = 1024;

// Says once per process why there is no sound.
void ReportSilence(const char* why) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "audio: no sound: %s\n", why);
}

}  // namespace

void ApplyGain(int16_t* samples, size_t count, float gain) {
  for (size_t i = 0; i < count; ++i) {
    float v = std::nearbyint(static_cast<float>(samples[i]) * gain);
    samples[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
  }
}

SdlMixerDevice::SdlMixerDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReportSilence(SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
    ReportSilence(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS || channels < 1 || rate <= 0) {
    // The gain effect works on 16-bit samples only.
    ReportSilence("the mixer did not open as 16-bit audio");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  rate_ = rate;
  channels_ = channels;
  allocated_ = Mix_AllocateChannels(kFirstChannels);
  Mix_Volume(-1, MIX_MAX_VOLUME);
}

SdlMixerDevice::~SdlMixerDevice() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (int i = 0; i < allocated_; ++i) Mix_UnregisterAllEffects(i);
  for (auto& [key, entry] : clips_) Mix_FreeChunk(entry->chunk);
  clips_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Converts a clip to the mixer's rate and channels, once: later calls find it by address (the
// entry holds the clip, so the address cannot be reused while it is cached).
const SdlMixerDevice::ClipEntry* SdlMixerDevice::Convert(const ClipPtr& clip) {
  if (auto it = clips_.find(clip.get()); it != clips_.end()) return it->second.get();
  if (clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0) return nullptr;
  size_t frames = clip->samples.size() / static_cast<size_t>(clip->channels);
  if (frames == 0) return nullptr;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels), clip->sampleRate,
                        AUDIO_S16SYS, static_cast<Uint8>(channels_), rate_) < 0)
    return nullptr;
  size_t bytes = frames * static_cast<size_t>(clip->channels) * sizeof(int16_t);
  if (bytes > static_cast<size_t>(INT_MAX / std::max(cvt.len_mult, 1))) return nullptr;

  auto entry = std::make_unique<ClipEntry>();
  entry->clip = clip;
  entry->pcm.resize(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(entry->pcm.data(), clip->samples.data(), bytes);
  if (cvt.needed) {
    cvt.buf = entry->pcm.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
    entry->pcm.resize(static_cast<size_t>(cvt.len_cvt));
  } else {
    entry->pcm.resize(bytes);
  }
  entry->pcm.shrink_to_fit();
  entry->chunk = Mix_QuickLoad_RAW(entry->pcm.data(), static_cast<Uint32>(entry->pcm.size()));
  if (!entry->chunk) return nullptr;
  return clips_.emplace(clip.get(), std::move(entry)).first->second.get();
}

// Frees converted clips that nobody else holds and that no channel plays.
void SdlMixerDevice::DropUnusedClips() {
  std::erase_if(clips_, [&](auto& item) {
    if (item.second->clip.use_count() > 1) return false;
    for (int i = 0; i < allocated_; ++i)
      if (channelState_[static_cast<size_t>(i)].clip == item.second.get() && Live(i)) return false;
    Mix_FreeChunk(item.second->chunk);
    return true;
  });
}

bool SdlMixerDevice::Live(int channel) const {
  return channel >= 0 && channel < allocated_ && channelState_[static_cast<size_t>(channel)].busy &&
         Mix_Playing(channel) != 0;
}

// A channel to play on: a silent one, else a newly allocated one, else the oldest one-shot's.
int SdlMixerDevice::FreeChannel() {
  for (int i = 0; i < allocated_; ++i)
    if (!Live(i)) return i;
  if (allocated_ < kMaxChannels) {
    int first = allocated_;
    allocated_ = Mix_AllocateChannels(std::min(kMaxChannels, allocated_ * 2));
    if (allocated_ > first) return first;
  }
  int oldest = -1;
  for (int i = 0; i < allocated_; ++i) {
    const Channel& c = channelState_[static_cast<size_t>(i)];
    if (!c.own && (oldest < 0 || c.started < channelState_[static_cast<size_t>(oldest)].started))
      oldest = i;
  }
  return oldest;
}

int SdlMixerDevice::OwnChannel(int source) const {
  for (int i = 0; i < allocated_; ++i) {
    const Channel& c = channelState_[static_cast<size_t>(i)];
    if (c.busy && c.source == source && c.own) return i;
  }
  return -1;
}

void SdlMixerDevice::Start(int channel, int source, bool own, float scale, const ClipEntry& clip,
                           bool loop) {
  // Halting first also drops the effects of what played here before.
  Mix_HaltChannel(channel);
  Mix_UnregisterAllEffects(channel);
  Channel& c = channelState_[static_cast<size_t>(channel)];
  c.busy = true;
  c.source = source;
  c.own = own;
  c.scale = scale;
  c.clip = &clip;
  c.started = ++plays_;
  c.effect = false;
  c.gain.store(1);
  ApplyVolume(channel);
  if (Mix_PlayChannel(channel, clip.chunk, loop ? -1 : 0) < 0) {
    c.busy = false;
    return;
  }
  if (paused_) Mix_Pause(channel);
}

// Loudness = source volume (x one-shot scale): up to 1 through the channel volume, above 1
// through the gain effect with the channel at full volume.
void SdlMixerDevice::ApplyVolume(int channel) {
  Channel& c = channelState_[static_cast<size_t>(channel)];
  float total = SourceVolume(c.source) * (c.own ? 1.0f : c.scale);
  if (!(total > 0)) total = 0;
  if (total <= 1) {
    Mix_Volume(channel, static_cast<int>(std::lround(total * MIX_MAX_VOLUME)));
    c.gain.store(1);
    return;
  }
  Mix_Volume(channel, MIX_MAX_VOLUME);
  c.gain.store(total);
  if (!c.effect) c.effect = Mix_RegisterEffect(channel, GainEffect, nullptr, &c.gain) != 0;
}

float SdlMixerDevice::SourceVolume(int source) const {
  auto it = volumes_.find(source);
  return it == volumes_.end() ? 1.0f : it->second;
}

void SdlMixerDevice::GainEffect(int, void* stream, int length, void* gain) {
  float g = static_cast<std::atomic<float>*>(gain)->load(std::memory_order_relaxed);
  if (g == 1) return;
  ApplyGain(static_cast<int16_t*>(stream), static_cast<size_t>(length) / sizeof(int16_t), g);
}

void SdlMixerDevice::Play(int source, const ClipPtr& clip, float volume, bool loop) {
  if (!open_) return;
  SetVolume(source, volume);
  if (!clip) {
    Stop(source);
    return;
  }
  DropUnusedClips();
  const ClipEntry* entry = Convert(clip);
  if (!entry) {
    Stop(source);
    return;
  }
  int channel = OwnChannel(source);
  if (channel < 0) channel = FreeChannel();
  if (channel >= 0) Start(channel, source, true, 1, *entry, loop);
}

void SdlMixerDevice::Stop(int source) {
  if (!open_) return;
  int channel = OwnChannel(source);
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  channelState_[static_cast<size_t>(channel)].busy = false;
}

void SdlMixerDevice::SetVolume(int source, float volume) {
  if (!open_) return;
  volumes_[source] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  for (int i = 0; i < allocated_; ++i)
    if (channelState_[static_cast<size_t>(i)].source == source && Live(i)) ApplyVolume(i);
}

void SdlMixerDevice::PlayOneShot(int source, const ClipPtr& clip, float volumeScale) {
  if (!open_ || !clip) return;
  DropUnusedClips();
  const ClipEntry* entry = Convert(clip);
  if (!entry) return;
  int channel = FreeChannel();
  if (channel >= 0)
    Start(channel, source, false, std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f),
          *entry, false);
}

void SdlMixerDevice::Release(int source) {
  if (!open_) return;
  for (int i = 0; i < allocated_; ++i) {
    Channel& c = channelState_[static_cast<size_t>(i)];
    if (!c.busy || c.source != source) continue;
    Mix_HaltChannel(i);
    c.busy = false;
  }
  volumes_.erase(source);
}

bool SdlMixerDevice::IsPlaying(int source) const {
  return open_ && Live(OwnChannel(source));
}

void SdlMixerDevice::SetPaused(bool paused) {
  if (!open_) return;
  paused_ = paused;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

}  // namespace cw
