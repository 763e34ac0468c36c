// Names for the cases of a parameterised test, so that `ctest -N` lists readable names that stay
// the same from run to run (GoogleTest would otherwise print the parameter's raw bytes).
//   struct Case { const char* name; ... };
//   INSTANTIATE_TEST_SUITE_P(Table, SomeTest, testing::ValuesIn(kCases), CaseName());
// The name may be written as words ("last row meets the target"): CaseName makes it one
// CamelCase identifier ("LastRowMeetsTheTarget"); anything but letters and digits separates words.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace cw::test {

// "last row meets the target" -> "LastRowMeetsTheTarget"; "E well, 2 rows" -> "EWell2Rows".
inline std::string CamelName(std::string_view words) {
  std::string out;
  bool upper = true;
  for (char ch : words) {
    auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c)) {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    upper = false;
  }
  return out.empty() ? "Unnamed" : out;
}

// The name generator for INSTANTIATE_TEST_SUITE_P: the parameter's `name` member, made an
// identifier by CamelName.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return CamelName(info.param.name);
  }
};

}  // namespace cw::test
