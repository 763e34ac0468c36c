// Every example in scenarios/ runs as a test: it exits with status 0, and its last dump holds
// what the file's own comment says it shows. The comment says it in lines a reader takes for
// prose and this test reads as checks (docs/scenarios.md, "Examples"):
//   # The last dump shows:
//   #   spawner.plane = 3
//   #   wells.W = []
// A path names a key of the dump, then keys inside it (a number picks an element of an
// array); the value is JSON. Numbers are compared in single precision, as the game holds them.
// A new file in scenarios/ becomes a test of its own at the next build.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/case_name.h"
#include "support/scenario.h"

namespace cw {
namespace {

using nlohmann::json;

struct Example {
  std::string name;  // the file's name without .jsonl
  std::string path;
};

void PrintTo(const Example& e, std::ostream* os) {
  *os << e.path;
}

std::vector<Example> Examples() {
  std::vector<Example> out;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(CW_SOURCE_DIR) + "/scenarios", ec))
    if (entry.path().extension() == ".jsonl")
      out.push_back({entry.path().stem().string(), entry.path().string()});
  std::sort(out.begin(), out.end(),
            [](const Example& a, const Example& b) { return a.name < b.name; });
  return out;
}

struct Expectation {
  int line;
  std::string path;
  json value;
};

// The checks of the comment block that opens with "# The last dump shows:". A line of the
// block that is not "#   PATH = JSON" ends it; a value that is not JSON is a fault of the file.
std::vector<Expectation> ReadExpectations(const std::string& file, std::string& fault) {
  static const std::regex header(R"(^#\s*The last dump shows:\s*$)", std::regex::icase);
  static const std::regex check(R"(^#\s+([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)*)\s+=\s+(.+?)\s*$)");
  std::ifstream in(file);
  std::vector<Expectation> out;
  std::string text;
  bool inBlock = false;
  for (int number = 1; std::getline(in, text); ++number) {
    std::smatch m;
    if (std::regex_match(text, header)) {
      inBlock = true;
    } else if (inBlock && std::regex_match(text, m, check)) {
      json value = json::parse(m[2].str(), nullptr, false);
      if (value.is_discarded()) {
        fault = "line " + std::to_string(number) + ": the value is not JSON: " + m[2].str();
        return {};
      }
      out.push_back({number, m[1].str(), value});
    } else {
      inBlock = false;
    }
  }
  return out;
}

// The value at a dotted path of the dump, or nothing.
const json* At(const json& dump, const std::string& path) {
  const json* at = &dump;
  size_t start = 0;
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    std::string key =
        path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (at->is_object()) {
      auto it = at->find(key);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array() && !key.empty() &&
               key.find_first_not_of("0123456789") == std::string::npos) {
      size_t index = std::stoul(key);
      if (index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return at;
}

// Equal, with numbers compared as the single-precision values the game holds.
bool Same(const json& want, const json& got) {
  if (want.is_number() && got.is_number()) {
    if (want.is_number_integer() && got.is_number_integer())
      return want.get<long long>() == got.get<long long>();
    return static_cast<float>(want.get<double>()) == static_cast<float>(got.get<double>());
  }
  if (want.type() != got.type() || want.size() != got.size()) return false;
  if (want.is_array()) {
    for (size_t i = 0; i < want.size(); ++i)
      if (!Same(want[i], got[i])) return false;
    return true;
  }
  if (want.is_object()) {
    for (auto it = want.begin(); it != want.end(); ++it)
      if (!got.contains(it.key()) || !Same(it.value(), got[it.key()])) return false;
    return true;
  }
  return want == got;
}

class ScenarioExampleTest : public ::testing::TestWithParam<Example> {};

TEST_P(ScenarioExampleTest, RunsAndShowsWhatItsCommentSays) {
  const Example& example = GetParam();
  std::string fault;
  std::vector<Expectation> expectations = ReadExpectations(example.path, fault);
  ASSERT_TRUE(fault.empty()) << example.path << ": " << fault;
  ASSERT_FALSE(expectations.empty())
      << example.path
      << ": the comment says nothing this test can check. Add what the last dump shows:\n"
         "# The last dump shows:\n#   spawner.plane = 3";

  auto r = testing::RunScenarioFileInProcess(RunnerOptions{.file = example.path});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.dumps.empty()) << example.path << " has no dump to check";
  const json& last = r.dumps.back();
  for (const Expectation& e : expectations) {
    const json* got = At(last, e.path);
    if (!got) {
      ADD_FAILURE_AT(example.path.c_str(), e.line) << e.path << " is not in the last dump";
      continue;
    }
    if (!Same(e.value, *got))
      ADD_FAILURE_AT(example.path.c_str(), e.line)
          << e.path << ": the comment says " << e.value.dump() << ", the last dump holds "
          << got->dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ScenarioExampleTest, ::testing::ValuesIn(Examples()),
                         test::CaseName());

}  // namespace
}  // namespace cw
