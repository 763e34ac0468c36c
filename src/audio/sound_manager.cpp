/*
 * Looks clips up through a cache and plays them on the audio source of its own game object. When
 * the music's clip is missing, PlayBGM keeps the name, volume and current arrivals count, and
 * LateTick retries once that count has changed. Setup has to come first, since it finds the source
 * and sets the instance that the free PlaySound goes through.
 */
#include "audio/sound_manager.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/storage.h"

namespace cw {

namespace {
constexpr const char* kMusicKey = "music";
}  // namespace

Ref<SoundManager> SoundManager::instance;

void SoundManager::Setup() {
  instance = this;
  audioSource_ = gameObject().GetComponent<AudioSource>();
  dictAudio_.clear();
}

ClipPtr SoundManager::LoadAudio(const std::string& path) {
  return engine().audio().Load(path);
}

ClipPtr SoundManager::GetAudio(const std::string& path) {
  if (int arrivals = engine().audio().arrivals(); arrivals != arrivals_) {
    arrivals_ = arrivals;
    // A miss is cached as null, so new arrivals drop just the nulls; clips already found stay.
    std::erase_if(dictAudio_, [](const auto& entry) { return !entry.second; });
  }
  auto it = dictAudio_.find(path);
  if (it == dictAudio_.end()) it = dictAudio_.emplace(path, LoadAudio(path)).first;
  return it->second;
}

void SoundManager::PlayBGM(const std::string& name, float volume) {
  engine().log().Write("111");
  AudioSource* source = audioSource_.Get();
  if (source) source->Stop();
  waitingBGM_.clear();
  ClipPtr clip = GetAudio(name);
  if (!clip && source) {
    waitingBGM_ = name;
    waitingVolume_ = std::clamp(volume, 0.0f, 1.0f);
    waitingSince_ = engine().audio().arrivals();
  }
  if (!clip || !source) return;
  source->clip = clip;
  source->SetVolume(std::clamp(volume, 0.0f, 1.0f));
  // With the music switched off the clip waits on the source, ready for the switch.
  if (MusicOn(engine())) source->Play();
}

bool SoundManager::MusicOn(Engine& engine) {
  return engine.prefs().GetInt(kMusicKey, 1) != 0;
}

void SoundManager::SetMusic(bool on) {
  engine().prefs().SetInt(kMusicKey, on ? 1 : 0);
  engine().prefs().Save();
  AudioSource* source = audioSource_.Get();
  if (!source) return;
  if (!on)
    source->Stop();
  else if (source->clip && !source->isPlaying())
    source->Play();
}

void SoundManager::StopBGM() {
  waitingBGM_.clear();
  if (AudioSource* source = audioSource_.Get()) source->Stop();
}

void SoundManager::LateTick() {
  if (waitingBGM_.empty() || engine().audio().arrivals() == waitingSince_) return;
  // The copy is needed: PlayBGM takes the name by reference and clears waitingBGM_ before its
  // lookup, so the member itself would arrive there empty.
  std::string name = waitingBGM_;
  PlayBGM(name, waitingVolume_);  // waits again if its clip is still missing
}

void SoundManager::PlaySound(const std::string& path, float volume, float fixVolume) {
  // Noted before the lookup, so a request whose clip is missing is recorded too.
  engine().audio().NoteRequest({path, volume, fixVolume});
  ClipPtr clip = GetAudio(path);
  if (AudioSource* source = audioSource_.Get(); source && clip)
    source->PlayOneShot(clip, volume * fixVolume);
}

void SoundManager::Mute() {
  // Music still waiting starts at this volume, so a mute made meanwhile holds when its clip
  // arrives.
  waitingVolume_ = 0;
  if (AudioSource* source = audioSource_.Get()) source->SetVolume(0);
}

void SoundManager::NoMute() {
  waitingVolume_ = 1;
  if (AudioSource* source = audioSource_.Get()) source->SetVolume(1);
}

void PlaySound(const std::string& path, float volume, float fixVolume) {
  if (SoundManager* sm = SoundManager::instance.Get()) sm->PlaySound(path, volume, fixVolume);
}

}  // namespace cw
