// The synthesiser that the web page runs at load makes exactly the committed clips that the
// desktop plays: one recipe, so the two can never drift apart.
#include "gen_sounds/sound_synth.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/storage.h"

namespace cw {
namespace {

TEST(SoundSynthTest, EveryClipIsTheCommittedFileByteForByte) {
  ASSERT_EQ(sounds::ClipNames().size(), 14u);
  for (const std::string& name : sounds::ClipNames()) {
    SCOPED_TRACE(name);
    sounds::Clip clip = sounds::Synthesise(name);
    ASSERT_GT(clip.samples.size(), 0u);
    std::string path = std::string(CW_SOURCE_DIR) + "/assets/Music/" + name + ".wav";
    auto committed = Storage::ReadFile(path, 4 << 20);
    ASSERT_TRUE(committed) << path;
    std::string made = sounds::EncodeWav(clip);
    // Compared as a whole, but reported by size first: a byte dump of 2 MB helps nobody.
    ASSERT_EQ(made.size(), committed->size());
    EXPECT_TRUE(made == *committed) << "the clip differs from " << path;
    // And the game's own decoder reads it.
    auto decoded = DecodeWav(made);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->sampleRate, clip.sampleRate);
    EXPECT_EQ(decoded->samples, clip.samples);
  }
}

TEST(SoundSynthTest, AnUnknownNameGivesAnEmptyClip) {
  EXPECT_TRUE(sounds::Synthesise("NoSuchClip").samples.empty());
  EXPECT_TRUE(sounds::Synthesise("").samples.empty());
}

}  // namespace
}  // namespace cw
