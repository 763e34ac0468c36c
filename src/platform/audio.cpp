#include "platform/audio.h"

#include <algorithm>
#include <cstring>

#include "platform/engine.h"
#include "platform/storage.h"

namespace cw {

namespace {

uint32_t ReadU32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t ReadU16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

}  // namespace

std::unique_ptr<AudioClip> DecodeWav(std::string_view b, std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<AudioClip> {
    if (error) *error = why;
    return nullptr;
  };
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE")
    return fail("not a RIFF/WAVE file");
  size_t at = 12;
  int channels = 0, rate = 0, bits = 0, format = 0;
  std::string_view data;
  bool haveData = false;
  while (at + 8 <= b.size()) {
    std::string_view id = b.substr(at, 4);
    size_t size = ReadU32(b, at + 4);
    size_t body = at + 8;
    if (size > b.size() - body) return fail("a chunk runs past the end of the file");
    if (id == "fmt ") {
      if (size < 16) return fail("format chunk too short");
      format = ReadU16(b, body);
      channels = ReadU16(b, body + 2);
      rate = static_cast<int>(ReadU32(b, body + 4));
      bits = ReadU16(b, body + 14);
    } else if (id == "data") {
      data = b.substr(body, size);
      haveData = true;
    }
    at = body + size + (size & 1);
  }
  if (format != 1 || bits != 16) return fail("only 16-bit PCM is supported");
  if (channels < 1 || channels > 2) return fail("only mono and stereo are supported");
  if (rate < 8000 || rate > 192000) return fail("unsupported sample rate");
  if (!haveData) return fail("no data chunk");
  auto clip = std::make_unique<AudioClip>();
  clip->sampleRate = rate;
  clip->channels = channels;
  clip->samples.resize(data.size() / 2);
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = static_cast<int16_t>(ReadU16(data, i * 2));
  return clip;
}

void RecordingAudioDevice::Record(Event e) {
  // Nobody may be reading them (a long headless run): keep the latest, dropping the older half
  // at a time, so that a request costs the same however long the run.
  if (events.size() >= kMaxEvents)
    events.erase(events.begin(), events.begin() + static_cast<ptrdiff_t>(kMaxEvents / 2));
  events.push_back(std::move(e));
}

void RecordingAudioDevice::Play(int source, const ClipPtr& clip, float volume, bool loop) {
  Record({"play", source, clip->path, volume});
  playing_[source] = true;
  (void)loop;
}
void RecordingAudioDevice::Stop(int source) {
  Record({"stop", source, "", 0});
  playing_[source] = false;
}
void RecordingAudioDevice::SetVolume(int source, float volume) {
  Record({"volume", source, "", volume});
}
void RecordingAudioDevice::PlayOneShot(int source, const ClipPtr& clip, float volumeScale) {
  Record({"oneshot", source, clip->path, volumeScale});
}
void RecordingAudioDevice::Release(int source) {
  Record({"release", source, "", 0});
  playing_.erase(source);
}
bool RecordingAudioDevice::IsPlaying(int source) const {
  auto it = playing_.find(source);
  return it != playing_.end() && it->second;
}

Audio::Audio(std::string assetsRoot, AudioDevice* device)
    : root_(std::move(assetsRoot)), device_(device) {}

ClipPtr Audio::Load(std::string_view path) {
  ++loads_;
  // Resource paths are the game's own constants; refuse anything that could leave the folder.
  if (path.empty() || path.find("..") != std::string_view::npos || path.front() == '/')
    return nullptr;
  // The longest clip, the music, is under 2 MB; anything far larger is not one of ours.
  std::optional<std::string> bytes =
      Storage::ReadFile(root_ + "/" + std::string(path) + ".wav", 64u << 20);
  if (!bytes) return nullptr;
  auto clip = DecodeWav(*bytes);
  if (!clip) return nullptr;
  clip->path = std::string(path);
  return ClipPtr(std::move(clip));
}

void Audio::NoteRequest(Request r) {
  // Nobody may be reading them (desktop play): keep the latest, dropping the older half at a
  // time rather than one per request, which would move them all every time.
  constexpr size_t kMaxKept = 4096;
  if (requests_.size() >= kMaxKept)
    requests_.erase(requests_.begin(), requests_.begin() + static_cast<ptrdiff_t>(kMaxKept / 2));
  requests_.push_back(std::move(r));
}

std::vector<Audio::Request> Audio::TakeRequests() {
  std::vector<Request> out;
  out.swap(requests_);
  return out;
}

AudioSource::~AudioSource() {
  if (source_ != 0)
    if (AudioDevice* d = Device()) d->Release(source_);
}

AudioDevice* AudioSource::Device() {
  Audio& audio = engine().audio();
  if (source_ == 0) source_ = audio.NewSource();
  return audio.device();
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (AudioDevice* d = Device()) d->SetVolume(source_, volume_);
}

void AudioSource::Play() {
  AudioDevice* d = Device();
  if (d && clip) d->Play(source_, clip, volume_, loop);
}

void AudioSource::Stop() {
  if (AudioDevice* d = Device()) d->Stop(source_);
}

bool AudioSource::isPlaying() const {
  auto* self = const_cast<AudioSource*>(this);
  AudioDevice* d = self->Device();
  return d && d->IsPlaying(source_);
}

void AudioSource::PlayOneShot(const ClipPtr& oneShot, float volumeScale) {
  AudioDevice* d = Device();
  if (d && oneShot) d->PlayOneShot(source_, oneShot, volumeScale);
}

}  // namespace cw
