/*
 * Converts progress to JSON text and back, and wraps any text in a small binary record stream. The
 * two layers are independent: the stream code never looks inside the text, and the JSON code knows
 * nothing of the framing. Encoding appends fixed records around a length-prefixed string; decoding
 * walks the same layout with Reader and gives nothing at the first mismatch. JSON reading is more
 * lenient, judging each member by itself, so one bad value does not cost the others.
 */
#include "save/save_format.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/json_read.h"
#include "save/level.h"

namespace cw {
namespace {

constexpr uint8_t kSerializationHeader = 0x00;
constexpr uint8_t kBinaryObjectString = 0x06;
constexpr uint8_t kMessageEnd = 0x0B;
// Written twice, in the header and in the string record. The match is what marks the string as the
// stream's root.
constexpr int32_t kRootId = 1;
constexpr int32_t kHeaderId = -1;
constexpr int32_t kMajorVersion = 1;
constexpr int32_t kMinorVersion = 0;

// A length prefix holds 7 bits per byte; five bytes carry 31 bits, so the fifth byte may use
// only its low 3 bits.
constexpr int kMaxPrefixBytes = 5;
constexpr uint8_t kLastPrefixByteMask = 0x07;

// Shortest "%.Ng" text that reads back to `value`, with ".0" added so that whole numbers still
// read as floating point. A non-finite value has no JSON text and is written as 0.0.
std::string FormatFloat(float value) {
  if (!std::isfinite(value)) return "0.0";
  char buf[32];
  // Nine significant digits are enough to bring back any finite 32-bit float, so the loop ends on
  // a matching text. The value 1 gives "1" at the first try and becomes "1.0" below; 10 gives
  // "1e+01", whose e already marks it as floating point, so nothing is added.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  std::string text = buf;
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// Writes the low byte first on any machine. Going through unsigned keeps the shifts well defined
// for negative values: 1 becomes 01 00 00 00 and -1 becomes four FF bytes.
void AppendInt32(std::string& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(bits >> shift));
}

// Writes seven bits at a time, lowest first, with the high bit set on each byte that has a
// successor. A length of 300 gives AC 02: the low seven bits are 2C, plus 80 for "more follows",
// then 300 >> 7 = 2. A length of 0 still writes one zero byte.
void AppendLengthPrefix(std::string& out, uint32_t length) {
  while (length >= 0x80) {
    out.push_back(static_cast<char>((length & 0x7F) | 0x80));
    length >>= 7;
  }
  out.push_back(static_cast<char>(length));
}

// Bounds-checked cursor over the input; every read fails instead of running past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool ReadByte(uint8_t& value) {
    if (pos_ >= bytes_.size()) return false;
    value = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }

  bool ReadInt32(int32_t& value) {
    // No read moves pos_ past the end, so this unsigned difference cannot wrap below zero.
    if (bytes_.size() - pos_ < 4) return false;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      // The inner cast to uint8_t matters where char is signed: without it a byte of 80 or more
      // would be sign-extended and set all the higher bits.
      bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    }
    pos_ += 4;
    value = static_cast<int32_t>(bits);
    return true;
  }

  bool ReadLengthPrefix(uint32_t& length) {
    uint32_t result = 0;
    for (int i = 0; i < kMaxPrefixBytes; ++i) {
      uint8_t byte = 0;
      if (!ReadByte(byte)) return false;
      // The fifth byte lands at bit 28, so its low three bits fill bits 28 to 30. A 08 there would
      // reach bit 31, and 80 would announce a sixth byte; both are refused, which keeps every
      // accepted length within a positive int32_t.
      if (i == kMaxPrefixBytes - 1 && (byte & ~kLastPrefixByteMask) != 0) return false;
      result |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
      if ((byte & 0x80) == 0) {
        length = result;
        return true;
      }
    }
    return false;  // not reached: the fifth byte never has its high bit set here
  }

  bool ReadText(uint32_t length, std::string& text) {
    // Compares with what is left instead of adding length to pos_, so a huge length from a damaged
    // file is refused before any text is allocated.
    if (bytes_.size() - pos_ < length) return false;
    text.assign(bytes_.substr(pos_, length));
    pos_ += length;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace

std::string ProgressToJson(const ProgressData& data) {
  std::string out = "{\"levelNum\":";
  out += std::to_string(data.levelNum);
  out += ",\"boomNum\":";
  out += std::to_string(data.boomNum);
  out += ",\"boom2Num\":";
  out += std::to_string(data.boom2Num);
  out += ",\"volume\":";
  out += FormatFloat(data.volume);
  out += '}';
  return out;
}

bool ApplyProgressJson(std::string_view text, ProgressData& data,
                       std::vector<std::string>* badMembers) {
  std::optional<nlohmann::json> root = ParseJsonObject(text);
  if (!root) return false;
  auto bad = [&](const char* name, const nlohmann::json& value, const std::string& want) {
    if (badMembers)
      badMembers->push_back(std::string("\"") + name + "\" is " + JsonSnippet(value) + ", not " +
                            want);
  };
  // An absent member is passed over silently; one that is present but of the wrong kind or out of
  // range is reported and its field kept. A levelNum of 0 is reported, and the bomb counts are
  // still read.
  auto readInt = [&](const char* name, int32_t& field, int32_t low, int32_t high,
                     const std::string& want) {
    auto it = root->find(name);
    if (it == root->end()) return;
    std::optional<int32_t> v = JsonInt32(*it);
    if (v && *v >= low && *v <= high)
      field = *v;
    else
      bad(name, *it, want);
  };
  readInt(
      "levelNum", data.levelNum, kFirstLevelNum, kLastLevelNum,
      "a level from " + std::to_string(kFirstLevelNum) + " to " + std::to_string(kLastLevelNum));
  // The full range makes the bounds test in readInt pass for every value, so for the bomb counts
  // JsonInt32 alone decides.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  readInt("boomNum", data.boomNum, kMin, kMax, "a whole 32-bit number");
  readInt("boom2Num", data.boom2Num, kMin, kMax, "a whole 32-bit number");
  if (auto it = root->find("volume"); it != root->end()) {
    if (std::optional<float> v = JsonFloat(*it))
      data.volume = *v;
    else
      bad("volume", *it, "a number");
  }
  return true;
}

// A text that does not parse gives the same empty list as one without strangers, so
// ReadProgressFile asks only after ApplyProgressJson has accepted the text.
std::vector<std::string> UnknownProgressMembers(std::string_view text) {
  std::vector<std::string> names;
  if (std::optional<nlohmann::json> root = ParseJsonObject(text))
    for (auto& [key, value] : root->items())
      if (key != "levelNum" && key != "boomNum" && key != "boom2Num" && key != "volume")
        names.push_back(key);
  return names;
}

std::string EncodeRecordStream(std::string_view text) {
  assert(text.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  std::string out;
  // 28 is the most the framing can take: 17 bytes of header, 5 for the string's type and id, up to
  // 5 for the length prefix and 1 for the end mark.
  out.reserve(text.size() + 28);
  out.push_back(static_cast<char>(kSerializationHeader));
  AppendInt32(out, kRootId);
  AppendInt32(out, kHeaderId);
  AppendInt32(out, kMajorVersion);
  AppendInt32(out, kMinorVersion);
  out.push_back(static_cast<char>(kBinaryObjectString));
  AppendInt32(out, kRootId);
  AppendLengthPrefix(out, static_cast<uint32_t>(text.size()));
  out.append(text);
  out.push_back(static_cast<char>(kMessageEnd));
  return out;
}

std::optional<std::string> DecodeRecordStream(std::string_view bytes) {
  Reader reader(bytes);
  uint8_t recordType = 0;
  int32_t rootId = 0;
  int32_t headerId = 0;  // only used by remoting calls; any value is accepted
  int32_t major = 0;
  int32_t minor = 0;
  if (!reader.ReadByte(recordType) || recordType != kSerializationHeader) return std::nullopt;
  if (!reader.ReadInt32(rootId) || !reader.ReadInt32(headerId) || !reader.ReadInt32(major) ||
      !reader.ReadInt32(minor)) {
    return std::nullopt;
  }
  if (major != kMajorVersion || minor != kMinorVersion) return std::nullopt;

  int32_t objectId = 0;
  if (!reader.ReadByte(recordType) || recordType != kBinaryObjectString) return std::nullopt;
  // The root id may be any number, not just the 1 written here, as long as the string record
  // repeats it.
  if (!reader.ReadInt32(objectId) || objectId != rootId) return std::nullopt;

  uint32_t length = 0;
  std::string text;
  if (!reader.ReadLengthPrefix(length) || !reader.ReadText(length, text)) return std::nullopt;

  // Anything after the MessageEnd is ignored, as the .NET reader stops there.
  if (!reader.ReadByte(recordType) || recordType != kMessageEnd) return std::nullopt;
  return text;
}

}  // namespace cw
