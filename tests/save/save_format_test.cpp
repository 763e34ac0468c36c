/*
 * Pins down the save format at both of its layers: the byte stream that wraps one text, and the
 * JSON text that holds a progress record. Fixed constants spell out the stream's leading bytes, so
 * expected streams are built by hand rather than by the encoder under test, and bad ones by
 * patching a byte at a known offset. The JSON tests start from a known record, apply a text to it
 * and compare the whole result, which shows both what was written and what was left alone. The
 * last test joins the two layers.
 */
#include "save/save_format.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "save/level.h"

namespace cw {
namespace {

// Bytes from a list of values, so that expected streams read like a hex dump.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  // The list holds ints because 0xFF in a braced list of char would be a narrowing error where
  // char is signed.
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Seventeen bytes, little-endian: record type at offset 0, root id at 1, header id at 5 (here -1),
// major version at 9 and minor version at 13. The tests that patch a stream rely on these offsets.
const std::string kHeader = Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
// Record type at stream offset 17 and string id at 18, the same id as the header's root id. The
// text's length prefix follows at offset 22.
const std::string kStringRecord = Bytes({0x06, 0x01, 0x00, 0x00, 0x00});
const std::string kExampleJson = R"({"levelNum":2,"boomNum":5,"boom2Num":3,"volume":1.0})";

// Works on its own copy, so one good stream can serve many cases. An offset past the end throws
// from at() instead of writing outside the string.
std::string Patched(std::string bytes, size_t offset, int value) {
  bytes.at(offset) = static_cast<char>(value);
  return bytes;
}

// Volume is compared by its bits, because == would call 0.0 and -0.0 equal and hide a lost sign.
bool SameProgress(const ProgressData& a, const ProgressData& b) {
  return a.levelNum == b.levelNum && a.boomNum == b.boomNum && a.boom2Num == b.boom2Num &&
         std::memcmp(&a.volume, &b.volume, sizeof a.volume) == 0;
}

// ---- Record stream layout ----

TEST(RecordStreamTest, EncodesExampleByteForByte) {
  // The length prefix below is written by hand as 0x34, which is 52, so a changed example must
  // stop here first. The total is 17 + 5 + 1 + 52 + 1 = 76 bytes.
  ASSERT_EQ(kExampleJson.size(), 52u);
  const std::string expected =
      kHeader + kStringRecord + Bytes({0x34}) + kExampleJson + Bytes({0x0B});
  const std::string stream = EncodeRecordStream(kExampleJson);
  EXPECT_EQ(stream.size(), 76u);
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(DecodeRecordStream(stream), kExampleJson);
}

TEST(RecordStreamTest, ProgressStreamHasFixedPrefixAndMessageEnd) {
  ProgressData data;
  data.levelNum = 2;
  data.boomNum = 5;
  data.boom2Num = 3;
  const std::string json = ProgressToJson(data);
  EXPECT_EQ(json, R"({"levelNum":2,"boomNum":5,"boom2Num":3,"volume":0.0})");
  const std::string stream = EncodeRecordStream(json);
  // 23 is the 17-byte header, the 5 bytes of string record type and id, and a length prefix of one
  // byte, which holds only for texts up to 127 bytes.
  ASSERT_EQ(stream.size(), 23 + json.size() + 1);
  EXPECT_EQ(stream.substr(0, 23), kHeader + kStringRecord + Bytes({0x34}));
  EXPECT_EQ(stream.substr(23, json.size()), json);
  EXPECT_EQ(stream.back(), '\x0B');
}

// The prefix carries seven bits a byte, lowest first, with the top bit set while more bytes
// follow. For 300 the low seven bits are 44, written as 0xAC, and the rest is 2, since 44 + 2 x
// 128 = 300. The lengths sit on both sides of the steps from one byte to two (127, 128) and from
// two to three (16383, 16384).
TEST(RecordStreamTest, RoundTripsTextLengthsWithTheirLengthPrefix) {
  const struct {
    size_t length;
    std::string prefix;
  } cases[] = {
      {0, Bytes({0x00})},
      {1, Bytes({0x01})},
      {127, Bytes({0x7F})},
      {128, Bytes({0x80, 0x01})},
      {300, Bytes({0xAC, 0x02})},
      {16383, Bytes({0xFF, 0x7F})},
      {16384, Bytes({0x80, 0x80, 0x01})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    const std::string stream = EncodeRecordStream(text);
    ASSERT_EQ(stream.size(), 22 + c.prefix.size() + c.length + 1);
    EXPECT_EQ(stream.substr(0, 22), kHeader + kStringRecord);
    EXPECT_EQ(stream.substr(22, c.prefix.size()), c.prefix);
    EXPECT_EQ(stream.back(), '\x0B');
    EXPECT_EQ(DecodeRecordStream(stream), text);
  }
}

TEST(RecordStreamTest, KeepsArbitraryBytesOfTheText) {
  // The explicit length keeps the leading NUL from ending the literal. The 0x0B inside the text
  // equals the MessageEnd byte, so the reader has to go by the length and not search for the end,
  // and 0xFF shows that the stream layer does not insist on valid UTF-8.
  const std::string text("\0\x0B\xFF\xC3\xA9 \"x\"", 9);
  EXPECT_EQ(DecodeRecordStream(EncodeRecordStream(text)), text);
}

// ---- Reading ----

TEST(RecordStreamTest, EveryTruncationDecodesToNothing) {
  // A 200-byte text gives a two-byte length prefix, so cuts inside the prefix are covered too.
  const std::string stream = EncodeRecordStream(std::string(200, 'x'));
  ASSERT_TRUE(DecodeRecordStream(stream).has_value());
  // Runs from the empty input to the stream without its last byte, so a complete text that lacks
  // only MessageEnd is refused too.
  for (size_t length = 0; length < stream.size(); ++length) {
    EXPECT_EQ(DecodeRecordStream(stream.substr(0, length)), std::nullopt) << "length " << length;
  }
}

TEST(RecordStreamTest, RejectsBadStreams) {
  const std::string good = EncodeRecordStream(kExampleJson);
  // The text and MessageEnd without a prefix, to be joined to hand-made prefixes. The overlong
  // ones carry 52 in their low bits (0xB4 is 0x34 with the continuation bit), so a reader that
  // dropped the excess would find a valid stream. In the fifth byte only three bits fit a 31-bit
  // length: 0x08 there would mean 2^31. A length of 0x35 swallows MessageEnd into the text and
  // leaves nothing after it.
  const std::string body = kExampleJson + Bytes({0x0B});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong header record type", Patched(good, 0, 0x01)},
      {"string record first", good.substr(17)},
      {"major version 2", Patched(good, 9, 0x02)},
      {"minor version 1", Patched(good, 13, 0x01)},
      {"BinaryLibrary in place of the string", Patched(good, 17, 0x0C)},
      {"MessageEnd in place of the string", kHeader + Bytes({0x0B})},
      {"string id not the root id", Patched(good, 18, 0x02)},
      {"root id not the string id", Patched(good, 1, 0x02)},
      {"fifth prefix byte above 3 bits",
       kHeader + kStringRecord + Bytes({0xB4, 0x80, 0x80, 0x80, 0x08}) + body},
      {"six-byte prefix",
       kHeader + kStringRecord + Bytes({0xB4, 0x80, 0x80, 0x80, 0x80, 0x00}) + body},
      {"largest prefix, length past end",
       kHeader + kStringRecord + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07}) + body},
      {"length past end", Patched(good, 22, 0x7F)},
      {"length one past the text", Patched(good, 22, 0x35)},
      {"no MessageEnd", good.substr(0, good.size() - 1)},
      {"another record in place of MessageEnd", Patched(good, good.size() - 1, 0x06)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeRecordStream(c.bytes), std::nullopt) << c.name;
  }
}

// Marks where strictness ends: reading stops at MessageEnd, the header id is not checked, and the
// root id may be another number as long as both records agree on it. A prefix padded with zero
// bits is accepted up to five bytes, while the six-byte one above is refused.
TEST(RecordStreamTest, AcceptsWhatTheDotNetReaderAccepts) {
  const std::string good = EncodeRecordStream(kExampleJson);
  const std::string body = kExampleJson + Bytes({0x0B});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"bytes after MessageEnd", good + Bytes({0x00, 0x06, 0xFF})},
      {"other header id", Patched(good, 5, 0x00)},
      {"same other root id in both records", Patched(Patched(good, 1, 0x07), 18, 0x07)},
      {"length prefix not minimal",
       kHeader + kStringRecord + Bytes({0xB4, 0x80, 0x80, 0x80, 0x00}) + body},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeRecordStream(c.bytes), kExampleJson) << c.name;
  }
}

TEST(RecordStreamTest, SurvivesRandomAndMutatedInput) {
  // A fixed seed makes each run try the same inputs, so a failure can be repeated.
  std::mt19937 rng(20240611);
  auto byte = [&rng] { return static_cast<char>(rng() & 0xFF); };
  std::vector<std::string> seeds = {EncodeRecordStream(kExampleJson),
                                    EncodeRecordStream(std::string(150, 'q')), ""};
  int decoded = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string input;
    // One round in three is pure noise of 0 to 63 bytes. The others edit a valid stream, since
    // noise would rarely get past the fixed header.
    if (round % 3 == 0) {
      input.resize(rng() % 64);
      for (char& ch : input) ch = byte();
    } else {
      input = seeds[rng() % 2];
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        // An earlier edit may have cut the input down to nothing, and a remainder by zero is
        // undefined, hence the guard here and in the two cases that change a byte in place.
        const size_t at = input.empty() ? 0 : rng() % input.size();
        switch (rng() % 4) {
          case 0:
            if (!input.empty()) input[at] = byte();
            break;
          case 1:
            if (!input.empty()) input[at] = static_cast<char>(input[at] ^ (1 << (rng() % 8)));
            break;
          case 2:
            input.insert(at, 1, byte());
            break;
          default:
            input.resize(at);
            break;
        }
      }
    }
    const auto text = DecodeRecordStream(input);
    if (text) {
      ++decoded;
      // A decoded text is always shorter than its stream, as header, string record, prefix and
      // MessageEnd take at least 24 bytes. A longer one would mean the reader went past the input.
      EXPECT_LT(text->size(), input.size());
    }
  }
  // Single changes to the text itself keep a stream valid, so some inputs must decode.
  EXPECT_GT(decoded, 0);
}

// ---- JSON ----

TEST(ProgressJsonTest, WritesMembersInOrderWithoutWhiteSpace) {
  ProgressData data;
  data.levelNum = 2;
  data.boomNum = 5;
  data.boom2Num = 3;
  data.volume = 1.0f;
  EXPECT_EQ(ProgressToJson(data), kExampleJson);
  // The braces fill the members in declaration order: levelNum, boomNum, boom2Num, volume. The
  // writer puts out values that loading would refuse, such as this negative level.
  data = {INT32_MIN, -1, INT32_MAX, 0.25f};
  EXPECT_EQ(ProgressToJson(data),
            R"({"levelNum":-2147483648,"boomNum":-1,"boom2Num":2147483647,"volume":0.25})");
}

// Shortest means the fewest significant digits that give the same float back. 100 needs one digit
// and comes out as 1e+02, while 16777216 needs all eight and stays plain. Text with neither a
// point nor an exponent gets ".0" added.
TEST(ProgressJsonTest, WritesShortestFloatText) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {0.7f, "0.7"},
      {-0.0f, "-0.0"},
      {100.0f, "1e+02"},
      {1e10f, "1e+10"},
      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216.0"},
  };
  for (const auto& c : cases) {
    ProgressData data;
    data.volume = c.value;
    const std::string json = ProgressToJson(data);
    const std::string member = "\"volume\":";
    const size_t at = json.find(member);
    ASSERT_NE(at, std::string::npos);
    // Takes what lies between the member's colon and the closing brace, which works only while
    // volume is the last member written.
    EXPECT_EQ(json.substr(at + member.size(), json.size() - at - member.size() - 1), c.text)
        << c.text;
  }
}

// JSON has no literal for NaN or infinity. Written bare, one would make the whole text unreadable,
// and the level, 9 here, would be lost along with the volume.
TEST(ProgressJsonTest, NonFiniteVolumeStillWritesValidJson) {
  for (float value :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    ProgressData data;
    data.levelNum = 9;
    data.volume = value;
    ProgressData read;
    ASSERT_TRUE(ApplyProgressJson(ProgressToJson(data), read));
    EXPECT_EQ(read.levelNum, 9);
    EXPECT_EQ(read.volume, 0.0f);
  }
}

TEST(ProgressJsonTest, VolumeRoundTripsExactly) {
  std::mt19937 rng(7);
  std::vector<float> values = {0.1f,
                               0.3f,
                               1.0f / 3.0f,
                               0.999999f,
                               FLT_MIN,
                               FLT_MAX,
                               std::numeric_limits<float>::denorm_min()};
  for (int i = 0; i < 3000; ++i) {
    // Random bit patterns reach negative, tiny and huge floats alike, which evenly drawn values
    // would hardly do. NaN and infinity are skipped because they do not round-trip.
    const uint32_t bits = static_cast<uint32_t>(rng());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  for (float value : values) {
    ProgressData data{1, 2, 3, value};
    ProgressData read;
    ASSERT_TRUE(ApplyProgressJson(ProgressToJson(data), read));
    EXPECT_TRUE(SameProgress(read, data)) << ProgressToJson(data);
  }
}

// Each case starts from 10, 20, 30, 0.5, so a member that the text leaves out shows up as its old
// value. Names match by exact case and only at the top level: the nested levelNum and "LevelNum"
// are both passed over. The volume -3.40282356e38 lies slightly beyond -FLT_MAX but still rounds
// to it, so it is accepted.
TEST(ProgressJsonTest, AppliesMembersPresent) {
  const ProgressData start{10, 20, 30, 0.5f};
  const struct {
    const char* name;
    const char* json;
    ProgressData expected;
  } cases[] = {
      {"all members", R"({"levelNum":2,"boomNum":5,"boom2Num":3,"volume":1.0})", {2, 5, 3, 1.0f}},
      {"missing boom2Num", R"({"levelNum":2,"boomNum":5,"volume":0.25})", {2, 5, 30, 0.25f}},
      {"other order", R"({"volume":0.75,"boom2Num":3,"boomNum":5,"levelNum":2})", {2, 5, 3, 0.75f}},
      {"white space", " {\n\t\"levelNum\" : 4 } ", {4, 20, 30, 0.5f}},
      {"empty object", "{}", start},
      {"unknown members ignored",
       R"({"extra":[1,{"levelNum":9}],"levelNum":3,"LevelNum":8,"bomb":1})",
       {3, 20, 30, 0.5f}},
      {"integer volume", R"({"volume":1})", {10, 20, 30, 1.0f}},
      {"volume rounding to -FLT_MAX", R"({"volume":-3.40282356e38})", {10, 20, 30, -FLT_MAX}},
      {"int32 limits for the bombs",
       R"({"boomNum":-2147483648,"boom2Num":2147483647})",
       {10, INT32_MIN, INT32_MAX, 0.5f}},
      {"first level", R"({"levelNum":1})", {1, 20, 30, 0.5f}},
      {"last level", R"({"levelNum":1000000})", {kLastLevelNum, 20, 30, 0.5f}},
      {"whole numbers written as floats",
       R"({"levelNum":5.0,"boomNum":2e0,"boom2Num":-0.0})",
       {5, 2, 0, 0.5f}},
  };
  for (const auto& c : cases) {
    ProgressData data = start;
    std::vector<std::string> bad;
    EXPECT_TRUE(ApplyProgressJson(c.json, data, &bad)) << c.name;
    EXPECT_TRUE(SameProgress(data, c.expected)) << c.name;
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(bad.empty()) << c.name << ": " << bad.front();
  }
}

// The call still returns true, because that result says only that the text was an object; unusable
// members are reported through the list. 18446744071562067968 is 2^64 - 2^31, which turns into a
// valid INT32_MIN if forced into a signed 64-bit integer before the range check. Level 42949673
// fits an int32, but times 50 it gives 2147483650, just past the limit. 3.4028236e38 is too large
// to round down to FLT_MAX.
TEST(ProgressJsonTest, MembersThatCannotBeUsedAreLeftAloneAndNamed) {
  const ProgressData start{10, 20, 30, 0.5f};
  const struct {
    const char* json;
    const char* member;
  } cases[] = {
      {R"({"levelNum":"3"})", "levelNum"},
      {R"({"levelNum":1.5})", "levelNum"},
      // Levels outside the playable range: their target or their next level would not fit.
      {R"({"levelNum":0})", "levelNum"},
      {R"({"levelNum":-4})", "levelNum"},
      {R"({"levelNum":1000001})", "levelNum"},
      {R"({"levelNum":42949673})", "levelNum"},
      {R"({"levelNum":2147483647})", "levelNum"},
      {R"({"levelNum":2147483648})", "levelNum"},
      {R"({"levelNum":-2147483649})", "levelNum"},
      {R"({"levelNum":18446744073709551615})", "levelNum"},
      {R"({"levelNum":true})", "levelNum"},
      {R"({"levelNum":null})", "levelNum"},
      {R"({"boomNum":[1]})", "boomNum"},
      {R"({"boomNum":18446744071562067968})", "boomNum"},
      {R"({"boom2Num":{"v":1}})", "boom2Num"},
      {R"({"boom2Num":2.5})", "boom2Num"},
      {R"({"volume":"1.0"})", "volume"},
      {R"({"volume":false})", "volume"},
      {R"({"volume":3.4028236e38})", "volume"},
      {R"({"volume":-1e300})", "volume"},
  };
  for (const auto& c : cases) {
    ProgressData data = start;
    std::vector<std::string> bad;
    EXPECT_TRUE(ApplyProgressJson(c.json, data, &bad)) << c.json;
    EXPECT_TRUE(SameProgress(data, start)) << c.json;
    ASSERT_EQ(bad.size(), 1u) << c.json;
    // With a start position of 0, rfind can match only at the front, so this checks that the entry
    // begins with the quoted member name.
    EXPECT_EQ(bad[0].rfind(std::string("\"") + c.member + "\"", 0), 0u) << bad[0];
  }
  // A bad member does not stop the others from being applied.
  ProgressData data = start;
  std::vector<std::string> bad;
  EXPECT_TRUE(ApplyProgressJson(R"({"levelNum":"x","boomNum":7,"volume":null})", data, &bad));
  EXPECT_TRUE(SameProgress(data, ProgressData{10, 7, 30, 0.5f}));
  EXPECT_EQ(bad.size(), 2u);
}

// Several cases open with a usable levelNum and go wrong later, so the text has to be parsed to
// its end before the record is touched. In the last one the length of 15 counts the NUL after the
// 14 characters of the object, which makes it trailing garbage.
TEST(ProgressJsonTest, RejectsTextThatIsNotAnObject) {
  const ProgressData start{10, 20, 30, 0.5f};
  const std::string cases[] = {
      "",
      "[]",
      "3",
      "\"levelNum\"",
      "null",
      "{",
      R"({"levelNum":2,})",
      R"({"levelNum":2} {"levelNum":3})",
      "{\"levelNum\":2,\"name\":\"\xFF\"}",  // invalid UTF-8
      std::string("{\"levelNum\":2}\0", 15),
  };
  for (const std::string& json : cases) {
    ProgressData data = start;
    EXPECT_FALSE(ApplyProgressJson(json, data)) << json;
    EXPECT_TRUE(SameProgress(data, start)) << json;
  }
}

TEST(ProgressJsonTest, RoundTripsThroughRecordStream) {
  const ProgressData data{42, 7, 0, 0.8f};
  const auto text = DecodeRecordStream(EncodeRecordStream(ProgressToJson(data)));
  ASSERT_TRUE(text.has_value());
  ProgressData read;
  ASSERT_TRUE(ApplyProgressJson(*text, read));
  EXPECT_TRUE(SameProgress(read, data));
}

}  // namespace
}  // namespace cw
