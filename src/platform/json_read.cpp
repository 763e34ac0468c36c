#include "platform/json_read.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace cw {

using nlohmann::json;

namespace {

// The deepest nesting of brackets and braces outside strings (of a text that may not be JSON).
int NestingDepth(std::string_view text) {
  int depth = 0, most = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

}  // namespace

std::optional<json> ParseJsonObject(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<json> {
    if (error) *error = why;
    return std::nullopt;
  };
  // JSON text never holds a raw NUL (inside strings it is written \u0000).
  if (text.find('\0') != std::string_view::npos) return fail("holds a NUL byte");
  if (NestingDepth(text) > kMostJsonDepth) return fail("is nested too deeply");
  json root = json::parse(text.data(), text.data() + text.size(), nullptr, false);
  if (root.is_discarded()) return fail("is not valid JSON");
  if (!root.is_object()) return fail("is not a JSON object");
  return root;
}

std::optional<int64_t> JsonInt64(const json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const auto v = value.get<double>();
    // 2^63 itself is out of range; every double below it converts exactly.
    const double limit = std::ldexp(1.0, 63);
    if (!(v >= -limit && v < limit)) return std::nullopt;
    if (std::trunc(v) != v) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  return std::nullopt;
}

std::optional<int32_t> JsonInt32(const json& value) {
  const std::optional<int64_t> v = JsonInt64(value);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<float> JsonFloat(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const auto v = value.get<double>();
  // Halfway between FLT_MAX and 2^128: from here on, rounding gives infinity. Below it, a value
  // just above FLT_MAX rounds to FLT_MAX; it is clamped by hand because converting an
  // out-of-range double is undefined.
  const double limit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
  if (!(std::fabs(v) < limit)) return std::nullopt;
  if (std::fabs(v) > static_cast<double>(FLT_MAX)) return v > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(v);
}

std::string JsonSnippet(const json& value, size_t maxChars) {
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > maxChars) text = text.substr(0, maxChars) + "...";
  return text;
}

}  // namespace cw
