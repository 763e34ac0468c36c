#include "backend/sdl_audio.h"

#include <cstdio>

#include <SDL.h>

namespace cw {

namespace {

// Says once per process why there is no sound.
void ReportSilence(const char* why) {
  static std::once_flag reported;
  std::call_once(reported, [&] { std::fprintf(stderr, "audio: no sound: %s\n", why); });
}

// SDL_PauseAudioDevice waits for the audio thread, which may wait for the mixer: it is never
// called with the mixer's lock held, and the calls are kept in order by a lock of their own.
std::mutex pauseOrder;

}  // namespace

SdlAudioDevice::SdlAudioDevice() {
  opener_ = SDL_CreateThread(
      [](void* self) {
        static_cast<SdlAudioDevice*>(self)->Open();
        return 0;
      },
      "cw-audio-open", this);
  if (!opener_) Open();  // no thread to be had: open here
}

SdlAudioDevice::~SdlAudioDevice() {
  WaitOpen();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Open() {
  auto fail = [&](const char* why) {
    ReportSilence(why);
    std::lock_guard lock(mutex_);
    state_ = State::Silent;
    mixer_ = Mixer(kRate, 2);
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
  subsystem_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = Callback;
  want.userdata = this;
  // The device's own rate spares SDL a conversion of its own: the mixer resamples anyway.
  SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0 || have.freq <= 0) return fail(SDL_GetError());
  std::lock_guard order(pauseOrder);
  bool paused;
  {
    std::lock_guard lock(mutex_);
    device_ = id;
    mixer_.SetOutputRate(have.freq);
    state_ = State::Open;
    paused = paused_;
  }
  SDL_PauseAudioDevice(id, paused ? 1 : 0);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length) {
  auto& d = *static_cast<SdlAudioDevice*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int frames = length / static_cast<int>(2 * sizeof(int16_t));
  std::lock_guard lock(d.mutex_);
  d.mixer_.Render(out, frames);
  if (d.observer_) d.observer_(out, frames);
}

bool SdlAudioDevice::Usable() const {
  return state_ != State::Silent;
}

void SdlAudioDevice::WaitOpen() {
  if (opener_) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
}

bool SdlAudioDevice::open() {
  WaitOpen();
  std::lock_guard lock(mutex_);
  return state_ == State::Open;
}

int SdlAudioDevice::sampleRate() {
  open();
  std::lock_guard lock(mutex_);
  return mixer_.rate();
}

int SdlAudioDevice::voiceCount() const {
  std::lock_guard lock(mutex_);
  return mixer_.voiceCount();
}

void SdlAudioDevice::SetObserver(std::function<void(const int16_t*, int)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void SdlAudioDevice::Play(int source, const ClipPtr& clip, float volume, bool loop) {
  std::lock_guard lock(mutex_);
  if (!Usable()) return;
  mixer_.DropEnded();
  mixer_.Play(source, clip, volume, loop);
}

void SdlAudioDevice::Stop(int source) {
  std::lock_guard lock(mutex_);
  if (!Usable()) return;
  mixer_.DropEnded();
  mixer_.Stop(source);
}

void SdlAudioDevice::SetVolume(int source, float volume) {
  std::lock_guard lock(mutex_);
  if (!Usable()) return;
  mixer_.SetVolume(source, volume);
}

void SdlAudioDevice::PlayOneShot(int source, const ClipPtr& clip, float volumeScale) {
  std::lock_guard lock(mutex_);
  if (!Usable()) return;
  mixer_.DropEnded();
  mixer_.PlayOneShot(source, clip, volumeScale);
}

void SdlAudioDevice::Release(int source) {
  std::lock_guard lock(mutex_);
  if (!Usable()) return;
  mixer_.Release(source);
}

bool SdlAudioDevice::IsPlaying(int source) const {
  std::lock_guard lock(mutex_);
  return Usable() && mixer_.IsPlaying(source);
}

// The mixer holds every voice where it is; the output itself stops too, so that a game in the
// background costs no audio work at all.
void SdlAudioDevice::SetPaused(bool paused) {
  std::lock_guard order(pauseOrder);
  uint32_t id;
  {
    std::lock_guard lock(mutex_);
    paused_ = paused;
    mixer_.SetPaused(paused);
    id = state_ == State::Open ? device_ : 0;
  }
  if (id != 0) SDL_PauseAudioDevice(id, paused ? 1 : 0);
}

}  // namespace cw
