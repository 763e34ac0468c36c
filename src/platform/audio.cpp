/*
 * Reads WAV files into clips and passes the sound requests of scene objects on to a device.
 * FindLayout walks the chunks of a file through a read callback, so DecodeWav can use it on bytes
 * in memory and ReadWavFile on an open file; neither touches a sample until it has accepted the
 * format. A long clip may keep its samples on disk behind a WavFileStream. Audio::Load adds the
 * resource path to the clip, and each AudioSource talks to the device under a number it takes from
 * Audio on first need.
 */
#include "platform/audio.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/engine.h"

namespace cw {

namespace {

// Takes the highest byte first, so the bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100. The
// cast to uint8_t keeps a byte above 127 from spreading its sign over the result. The caller must
// make sure that four bytes follow `at`.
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

namespace {

// What the "fmt " chunk says, and what of it is played.
struct WavFormat {
  int format = 0, channels = 0, rate = 0, bits = 0;
  // `body` must hold at least 16 bytes. Bytes 8 to 13 are skipped, since nothing here uses them.
  void Read(const char* body) {
    const std::string_view b(body, 16);
    format = ReadU16(b, 0);
    channels = ReadU16(b, 2);
    rate = static_cast<int>(ReadU32(b, 4));
    bits = ReadU16(b, 14);
  }
  // Null when a clip of this format with (or without) a data chunk can be played.
  const char* Problem(bool haveData) const {
    // A file without a format chunk fails here too, because its fields are still 0. Passing these
    // checks also guarantees one or two channels, so ReadWavFile can divide by the count.
    if (format != 1 || bits != 16) return "only 16-bit PCM is supported";
    if (channels < 1 || channels > 2) return "only mono and stereo are supported";
    if (rate < 8000 || rate > 192000) return "unsupported sample rate";
    if (!haveData) return "no data chunk";
    return nullptr;
  }
};

// Samples are little-endian in the file.
void FromLittleEndian(std::vector<int16_t>& samples) {
  if constexpr (std::endian::native != std::endian::little)
    for (int16_t& v : samples) {
      // Swapping goes through an unsigned value so that the right shift brings in zeros, not
      // copies of the sign: 0x8001 becomes 0x0180.
      const auto u = static_cast<uint16_t>(v);
      v = static_cast<int16_t>((u >> 8) | (u << 8));
    }
}

// Where a RIFF/WAVE file of `total` bytes keeps its format and samples, read through
// `read(offset, bytes, into)`; null, or why the file cannot be played.
struct WavLayout {
  WavFormat format;
  size_t dataAt = 0, dataBytes = 0;
};
// `read` is only asked for ranges inside `total`, and a false result from it ends the search.
// Unknown chunks are stepped over, and if a chunk comes twice the later one counts.
template <typename Read>
const char* FindLayout(size_t total, Read&& read, WavLayout& out) {
  char chunk[16];
  if (total < 12 || !read(0, 12, chunk) || std::string_view(chunk, 4) != "RIFF" ||
      std::string_view(chunk + 8, 4) != "WAVE")
    return "not a RIFF/WAVE file";
  bool haveData = false;
  size_t at = 12;
  while (at + 8 <= total) {
    if (!read(at, 8, chunk)) return "the file cannot be read";
    const std::string_view id(chunk, 4);
    const size_t size = ReadU32(std::string_view(chunk, 8), 4);
    const size_t body = at + 8;
    // The loop condition keeps `body` within `total`, so the subtraction cannot wrap, while adding
    // `size` to `body` might where size_t is narrow.
    if (size > total - body) return "a chunk runs past the end of the file";
    if (id == "fmt ") {
      if (size < 16) return "format chunk too short";
      // This overwrites the buffer that `id` looks into, so `id` must not be used after it; `size`
      // and `body` are already copied out.
      if (!read(body, 16, chunk)) return "the file cannot be read";
      out.format.Read(chunk);
    } else if (id == "data") {
      out.dataAt = body;
      out.dataBytes = size;
      haveData = true;
    }
    // Chunks start at even distances, so an odd one is followed by a padding byte: a 5-byte body
    // at 20 puts the next chunk at 26. If the last chunk lacks its padding, `at` passes `total`
    // and the loop just ends.
    at = body + size + (size & 1);
  }
  return out.format.Problem(haveData);
}

}  // namespace

std::unique_ptr<AudioClip> DecodeWav(std::string_view b, std::string* error) {
  WavLayout layout;
  const char* problem = FindLayout(
      b.size(),
      [&](size_t at, size_t n, char* into) {
        // FindLayout has checked the range, so this copy delivers all `n` bytes and can report
        // success.
        b.copy(into, n, at);
        return true;
      },
      layout);
  if (problem) {
    if (error) *error = problem;
    return nullptr;
  }
  auto clip = std::make_unique<AudioClip>();
  clip->sampleRate = layout.format.rate;
  clip->channels = layout.format.channels;
  // An odd last byte is dropped: 7 data bytes make 3 samples.
  clip->samples.resize(layout.dataBytes / 2);
  // An empty data chunk leaves the vector without storage: memcpy must not see its null.
  if (!clip->samples.empty())
    std::memcpy(clip->samples.data(), b.data() + layout.dataAt, clip->samples.size() * 2);
  FromLittleEndian(clip->samples);
  return clip;
}

namespace {

// A clip's samples read from its file on demand: the data chunk at `offset`.
class WavFileStream : public ClipStream {
 public:
  // Takes ownership of `fd`, which the destructor closes. Copying is deleted because two copies
  // would close the same descriptor.
  WavFileStream(int fd, size_t offset, size_t frames, int channels)
      : fd_(fd), offset_(offset), frames_(frames), channels_(static_cast<size_t>(channels)) {
#if defined(__linux__)
    // Into the page cache ahead of the first reads, which come from the audio thread.
    posix_fadvise(fd_, static_cast<off_t>(offset_), 0, POSIX_FADV_WILLNEED);
#endif
  }
  ~WavFileStream() override {
    ::close(fd_);
  }
  WavFileStream(const WavFileStream&) = delete;
  WavFileStream& operator=(const WavFileStream&) = delete;

  // pread is given its own position and leaves the descriptor's alone, so calls from several
  // threads do not disturb each other. For stereo data at offset 44, frame 100 starts at byte 44 +
  // 100 x 4 = 444.
  size_t Read(size_t first, size_t count, int16_t* out) const override {
    if (first >= frames_) return 0;
    count = std::min(count, frames_ - first);
    const size_t frameBytes = channels_ * sizeof(int16_t);
    auto* to = reinterpret_cast<char*>(out);
    size_t done = 0, want = count * frameBytes;
    while (done < want) {
      const ssize_t n = ::pread(fd_, to + done, want - done,
                                static_cast<off_t>(offset_ + first * frameBytes + done));
      // A signal may interrupt a read before it delivers anything; that is tried again, while the
      // end of the file or another error stops the loop with what has arrived.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Only whole frames count: 10 bytes of stereo are 2 frames, and the 2 bytes left over are not
    // reported.
    const size_t frames = done / frameBytes;
    if constexpr (std::endian::native != std::endian::little)
      for (size_t i = 0; i < frames * channels_; ++i) {
        const auto u = static_cast<uint16_t>(out[i]);
        out[i] = static_cast<int16_t>((u >> 8) | (u << 8));
      }
    return frames;
  }

 private:
  int fd_;
  size_t offset_, frames_, channels_;
};

}  // namespace

std::unique_ptr<AudioClip> ReadWavFile(const std::string& file, size_t maxBytes, std::string* error,
                                       float streamLongerThan) {
  auto fail = [&](const char* why) -> std::unique_ptr<AudioClip> {
    if (error) *error = why;
    return nullptr;
  };
  // Opening at the end makes the position equal to the length, which is checked before anything is
  // read or allocated.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot open the file");
  const auto length = static_cast<std::streamoff>(in.tellg());
  if (length < 0 || static_cast<uint64_t>(length) > maxBytes) return fail("the file is too large");
  WavLayout layout;
  const char* problem = FindLayout(
      static_cast<size_t>(length),
      [&](size_t at, size_t n, char* into) {
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(into, static_cast<std::streamsize>(n)));
      },
      layout);
  if (problem) return fail(problem);
  const WavFormat& format = layout.format;
  const size_t dataAt = layout.dataAt, dataBytes = layout.dataBytes;
  auto clip = std::make_unique<AudioClip>();
  clip->sampleRate = format.rate;
  clip->channels = format.channels;
  const size_t frames = dataBytes / 2 / static_cast<size_t>(format.channels);
  // At 44100 frames a second and a limit of 60 seconds, a clip of 2646000 frames stays in memory
  // and one frame more is streamed.
  if (streamLongerThan > 0 &&
      static_cast<double>(frames) > static_cast<double>(streamLongerThan) * format.rate) {
    // The stream needs its own descriptor because `in` closes when this function returns. If it
    // cannot be opened, the clip is loaded into memory below.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      clip->stream = std::make_shared<WavFileStream>(fd, dataAt, frames, format.channels);
      clip->streamedFrames = frames;
      return clip;
    }
  }
  // Straight into the clip: the file's bytes are never held twice.
  clip->samples.resize(dataBytes / 2);
  // Walking the chunks has left the file position somewhere else.
  in.seekg(static_cast<std::streamoff>(dataAt));
  if (!in.read(reinterpret_cast<char*>(clip->samples.data()),
               static_cast<std::streamsize>(clip->samples.size() * 2)))
    return fail("the file cannot be read");
  FromLittleEndian(clip->samples);
  return clip;
}

void RecordingAudioDevice::Note(Event e) {
  if (!keepEvents) return;
  // Dropping half at once keeps the cost of moving the rest rare: at 8192 events the oldest 4096
  // go.
  if (events.size() >= kMaxEvents)
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(kMaxEvents / 2));
  events.push_back(std::move(e));
}
void RecordingAudioDevice::Play(int source, const ClipPtr& clip, float volume, bool loop) {
  Note({"play", source, clip->path, volume});
  // Stays true until Stop or Release, even for a clip that does not loop, because no time passes
  // in this device.
  playing_[source] = true;
  (void)loop;
}
void RecordingAudioDevice::Stop(int source) {
  Note({"stop", source, "", 0});
  playing_[source] = false;
}
void RecordingAudioDevice::SetVolume(int source, float volume) {
  Note({"volume", source, "", volume});
}
// One-shots leave `playing_` alone, so IsPlaying speaks for the source's own clip.
void RecordingAudioDevice::PlayOneShot(int source, const ClipPtr& clip, float volumeScale) {
  Note({"oneshot", source, clip->path, volumeScale});
}
void RecordingAudioDevice::Release(int source) {
  Note({"release", source, "", 0});
  playing_.erase(source);
}
bool RecordingAudioDevice::IsPlaying(int source) const {
  auto it = playing_.find(source);
  return it != playing_.end() && it->second;
}

Audio::Audio(std::string assetsRoot, AudioDevice* device)
    : root_(std::move(assetsRoot)), device_(device) {}

ClipPtr Audio::Load(std::string_view path) {
  // Counts attempts, including refused paths and missing files.
  ++loads_;
  // Resource paths are the game's own constants; refuse anything that could leave the folder.
  if (path.empty() || path.find("..") != std::string_view::npos || path.front() == '/')
    return nullptr;
  // The longest clip, the music, is under 2 MB; anything far larger is not one of ours.
  auto clip =
      ReadWavFile(root_ + "/" + std::string(path) + ".wav", 64u << 20, nullptr, streamLongerThan_);
  if (!clip) return nullptr;
  // Set while the clip can still be changed; callers receive it as const.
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
  // Tested before Device() is called, since that would hand a number to a source that never used
  // one.
  if (source_ != 0)
    if (AudioDevice* d = Device()) d->Release(source_);
}

// Gives the source its number on first use, even when there is no device; 0 means none yet, as
// Audio counts from 1. The result may be null.
AudioDevice* AudioSource::Device() {
  Audio& audio = engine().audio();
  if (source_ == 0) source_ = audio.NewSource();
  return audio.device();
}

void AudioSource::SetVolume(float volume) {
  // Kept even without a device, so a later Play still passes the right volume.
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
  // Asking may have to give the source its number, which changes the object.
  auto* self = const_cast<AudioSource*>(this);
  AudioDevice* d = self->Device();
  return d && d->IsPlaying(source_);
}

void AudioSource::PlayOneShot(const ClipPtr& oneShot, float volumeScale) {
  AudioDevice* d = Device();
  // The scale goes on unclamped, as values above 1 are allowed.
  if (d && oneShot) d->PlayOneShot(source_, oneShot, volumeScale);
}

}  // namespace cw
