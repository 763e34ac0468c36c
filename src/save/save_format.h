// Save file format: the player's progress as a JSON text, wrapped in an [MS-NRBF] record stream
// whose one root object is that string. Reading and writing files, and any other record kinds
// of that format (classes, arrays, libraries), are left to the caller or not supported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct ProgressData {
  int32_t levelNum = 0;
  int32_t boomNum = 0;
  int32_t boom2Num = 0;
  float volume = 0;
};

// JSON text of the record: the four members in this order, no white space.
std::string ProgressToJson(const ProgressData& data);

// Applies a JSON text: each member present that can be used overwrites its field; false (data
// untouched) when the text is not a JSON object (a NUL byte anywhere included). The levels,
// bombs and volume are whole 32-bit numbers, however written ("5" or "5.0"), and a number
// that rounds to a finite float; the level must also lie in kFirstLevelNum..kLastLevelNum.
// A member that cannot be used leaves its field alone and is described in `badMembers`.
bool ApplyProgressJson(std::string_view text, ProgressData& data,
                       std::vector<std::string>* badMembers = nullptr);

// The names of the members of a JSON object text other than the record's four (empty for a
// text that is not an object).
std::vector<std::string> UnknownProgressMembers(std::string_view text);

// The record stream holding `text` as its one root string (`text` must be shorter than 2 GiB).
std::string EncodeRecordStream(std::string_view text);

// The root string of a record stream, or nothing when `bytes` is not such a stream.
std::optional<std::string> DecodeRecordStream(std::string_view bytes);

}  // namespace cw
