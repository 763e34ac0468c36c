// Reading JSON that comes from outside the program (files in the data folder, the store profile,
// scenario lines): one set of rules for every reader, so that they all accept and refuse the
// same texts and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cw {

// The deepest nesting of arrays and objects that an outside text may have. No file of ours
// goes past three; the limit keeps the recursive parts of the JSON library (copies, dumps) far
// from the end of the stack, whatever a file holds.
inline constexpr int kMostJsonDepth = 64;

// Parses `text` as one JSON object. Nothing, with the reason in `error`, when the text holds a
// NUL byte anywhere (the parser would take it for the end of the text and silently drop what
// follows, which the next write would then lose), nests arrays and objects deeper than
// kMostJsonDepth, is not valid JSON, or is not an object.
std::optional<nlohmann::json> ParseJsonObject(std::string_view text, std::string* error = nullptr);

// A JSON number that is a whole value in the 32-bit signed range: an integer, or a number
// written with a fraction or exponent whose value is whole ("5.0", "5e0"). Nothing for any
// other value: other types, fractions, and values outside the range, unsigned values above
// 2^63 included (a 64-bit signed reading of those would wrap them into range).
std::optional<int32_t> JsonInt32(const nlohmann::json& value);

// The same rule for the 64-bit signed range (counts that may grow past 32 bits).
std::optional<int64_t> JsonInt64(const nlohmann::json& value);

// A JSON number that rounds to a finite single-precision float; nothing for other values. A
// text just past the largest float that still rounds to it ("3.4028235e+38") is accepted.
std::optional<float> JsonFloat(const nlohmann::json& value);

// A short text of `value` for messages: its JSON text, cut at `maxChars` characters.
std::string JsonSnippet(const nlohmann::json& value, size_t maxChars = 40);

}  // namespace cw
