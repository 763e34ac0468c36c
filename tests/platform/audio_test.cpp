// Reading clips: WAV files from bytes and from disk give the same clip, malformed files are
// refused with a reason, and every clip the game ships loads through Audio by its path.
#include "platform/audio.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

// Writes the low byte first, as WAV numbers are stored, whatever the byte order of the machine.
// Each cast keeps the low eight bits, so 1000 (0x3E8) becomes E8 03 00 00.
std::string U32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
std::string U16(uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// The size field holds the length without the padding, yet an odd body is followed by one zero
// byte. "abc" is stored with size 3 but takes 4 + 4 + 3 + 1 = 12 bytes, so a reader that goes by
// the size alone looks for the next chunk one byte too early.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string padding(body.size() % 2, '\0');
  return id + U32(static_cast<uint32_t>(body.size())) + body + padding;
}
// The byte rate and the frame size are derived from the other fields: 44100 Hz, stereo, 16 bits
// gives 176400 bytes per second and 4 bytes per frame.
std::string Format(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
  return Chunk("fmt ", U16(format) + U16(channels) + U32(rate) + U32(rate * channels * bits / 8) +
                           U16(channels * bits / 8) + U16(bits));
}
// The size counts the four letters of "WAVE" and the chunks, but not the eight bytes before them.
std::string Riff(const std::string& chunks) {
  return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}
// As signed samples these are 1, -1, 32767 and -32768: both signs and both ends of the range. The
// eight bytes serve as four mono frames or two stereo ones.
const std::string kSamples = U16(1) + U16(0xFFFF) + U16(0x7FFF) + U16(0x8000);

struct WavCase {
  const char* name;
  std::string bytes;
  const char* error;  // null: it loads
};

void PrintTo(const WavCase& c, std::ostream* os) {
  *os << c.name;
}

// The refused entries each spoil one thing, and the text must match exactly. With three channels
// the eight bytes are not whole frames of six either, but the channel count has to be the reason
// given. The last entry claims 1000 bytes where eight follow.
const WavCase kWavs[] = {
    {"mono", Riff(Format(1, 1, 22050, 16) + Chunk("data", kSamples)), nullptr},
    {"stereo after another chunk",
     Riff(Chunk("LIST", "abc") + Format(1, 2, 44100, 16) + Chunk("data", kSamples)), nullptr},
    {"not a wave", "RIFF0000AVI LIST", "not a RIFF/WAVE file"},
    {"too short", "RIFF", "not a RIFF/WAVE file"},
    {"eight bits", Riff(Format(1, 1, 22050, 8) + Chunk("data", kSamples)),
     "only 16-bit PCM is supported"},
    {"compressed", Riff(Format(3, 1, 22050, 16) + Chunk("data", kSamples)),
     "only 16-bit PCM is supported"},
    {"three channels", Riff(Format(1, 3, 22050, 16) + Chunk("data", kSamples)),
     "only mono and stereo are supported"},
    {"a slow rate", Riff(Format(1, 1, 4000, 16) + Chunk("data", kSamples)),
     "unsupported sample rate"},
    {"no data", Riff(Format(1, 1, 22050, 16)), "no data chunk"},
    {"a short format chunk", Riff(Chunk("fmt ", "abcd") + Chunk("data", kSamples)),
     "format chunk too short"},
    {"a chunk past the end", Riff(Format(1, 1, 22050, 16) + "data" + U32(1000) + kSamples),
     "a chunk runs past the end of the file"},
};

class WavTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavTest, BytesAndFilesGiveTheSameClipOrTheSameReason) {
  const WavCase& c = GetParam();
  testing::TempDir dir;
  const std::string file = dir / "clip.wav";
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before ReadWavFile opens the file.
  std::ofstream(file, std::ios::binary) << c.bytes;
  std::string fromBytes, fromFile;
  auto a = DecodeWav(c.bytes, &fromBytes);
  auto b = ReadWavFile(file, 1 << 20, &fromFile);
  if (!c.error) {
    ASSERT_NE(a, nullptr) << fromBytes;
    ASSERT_NE(b, nullptr) << fromFile;
    // Samples stay interleaved in file order, so mono and stereo entries share one expected list.
    EXPECT_EQ(a->samples, (std::vector<int16_t>{1, -1, 32767, -32768}));
    EXPECT_EQ(b->samples, a->samples);
    EXPECT_EQ(b->channels, a->channels);
    EXPECT_EQ(b->sampleRate, a->sampleRate);
  } else {
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(fromBytes, c.error);
    EXPECT_EQ(fromFile, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WavTest, ::testing::ValuesIn(kWavs), test::CaseName());

// Differs from the "no data" entry of the table: a data chunk of length zero gives a clip, a
// missing one gives an error.
TEST(WavFileTest, AnEmptyDataChunkIsASilentClip) {
  auto clip = DecodeWav(Riff(Format(1, 1, 22050, 16) + Chunk("data", "")));
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->samples.empty());
}

TEST(WavFileTest, MissingAndOversizedFilesAreRefused) {
  testing::TempDir dir;
  std::string why;
  EXPECT_EQ(ReadWavFile(dir / "none.wav", 1 << 20, &why), nullptr);
  EXPECT_EQ(why, "cannot open the file");
  std::ofstream(dir / "big.wav", std::ios::binary)
      << Riff(Format(1, 1, 22050, 16) + Chunk("data", kSamples));
  // The file is 12 + 24 + 16 = 52 bytes long, well over the limit of 20.
  EXPECT_EQ(ReadWavFile(dir / "big.wav", 20, &why), nullptr);
  EXPECT_EQ(why, "the file is too large");
}

TEST(AudioLoadTest, EveryShippedClipLoadsByItsPath) {
  Audio audio(std::string(CW_SOURCE_DIR) + "/assets", nullptr);
  for (const char* path : {"Music/BGM2", "Music/XiaoChu", "Music/AnNiu", "Music/Boom2"}) {
    ClipPtr clip = audio.Load(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_EQ(clip->path, path);
    EXPECT_GT(clip->lengthSeconds(), 0.05f) << path;
  }
  EXPECT_EQ(audio.Load("Music/NoSuchClip"), nullptr);
  // Leads back into the assets folder, to a clip that loaded above, so it is the form of the path
  // that is refused and not a missing file.
  EXPECT_EQ(audio.Load("../assets/Music/AnNiu"), nullptr);
  // Four clips and the two refused paths: failed loads count too.
  EXPECT_EQ(audio.loadCount(), 6);
}

TEST(WavFileTest, LongClipsCanStayInTheirFilesAndReadTheSame) {
  testing::TempDir dir;
  std::string samples;
  // The values run up to 7999 * 7 = 55993 and so never wrap in 16 bits. All samples differ, and a
  // read from a wrong offset would show.
  for (int i = 0; i < 8000; ++i) samples += U16(static_cast<uint16_t>(i * 7));
  std::ofstream(dir / "long.wav", std::ios::binary)
      << Riff(Format(1, 2, 8000, 16) + Chunk("data", samples));
  // 8000 samples in stereo are 4000 frames, half a second at 8000 Hz. The last argument is a
  // length in seconds: at 1.0 the clip is held in memory, at 0.4 it is left in its file.
  auto whole = ReadWavFile(dir / "long.wav", 1 << 20);
  auto shortOnes = ReadWavFile(dir / "long.wav", 1 << 20, nullptr, 1.0f);
  auto streamed = ReadWavFile(dir / "long.wav", 1 << 20, nullptr, 0.4f);
  ASSERT_TRUE(whole && shortOnes && streamed);
  EXPECT_EQ(shortOnes->stream, nullptr) << "half a second is not longer than one";
  EXPECT_EQ(shortOnes->samples, whole->samples);
  ASSERT_NE(streamed->stream, nullptr);
  EXPECT_TRUE(streamed->samples.empty());
  EXPECT_EQ(streamed->frameCount(), 4000u);
  EXPECT_FLOAT_EQ(streamed->lengthSeconds(), 0.5f);
  std::vector<int16_t> part(2 * 100);
  // Positions and counts are in frames, the buffer is in samples. From 3950 only 50 of the 4000
  // frames remain, which fill 100 samples and match the whole clip from sample 7900 on.
  EXPECT_EQ(streamed->stream->Read(3950, 100, part.data()), 50u) << "50 frames left";
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + 100, whole->samples.begin() + 2 * 3950));
  EXPECT_EQ(streamed->stream->Read(4000, 10, part.data()), 0u);
}

TEST(AudioLoadTest, TheMusicCanBeStreamed) {
  Audio audio(std::string(CW_SOURCE_DIR) + "/assets", nullptr);
  // The limit is in seconds: the music of more than 38 seconds is streamed, while the chime stays
  // in memory.
  audio.StreamClipsLongerThan(10);
  ClipPtr music = audio.Load("Music/BGM2");
  ClipPtr chime = audio.Load("Music/XiaoChu");
  ASSERT_TRUE(music && chime);
  EXPECT_NE(music->stream, nullptr);
  EXPECT_GT(music->lengthSeconds(), 38.0f);
  EXPECT_EQ(chime->stream, nullptr);
}

}  // namespace
}  // namespace cw
