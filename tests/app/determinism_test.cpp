// The same seed and the same script give the same game, frame for frame: scenarios, replays and
// bots rely on it. A different seed changes the random pieces. And the game is the same in every
// build: the whole output of a long scenario hashes to a pinned value in this test suite, in the
// headless runner (`crosswell run`) and in the WebAssembly build (tests/web/determinism.test.js).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/scenario.h"
#include "support/temp_dir.h"

namespace cw {
namespace {

// A minute of play: drops, swipes, taps and turns, both bombs, dumps along the way.
std::string Script() {
  std::ostringstream s;
  s << R"({"op":"progress","levelNum":2})"
    << "\n";
  for (int round = 0; round < 12; ++round) {
    s << R"({"op":"step","frames":20})"
      << "\n";
    if (round % 3 == 0)
      s << R"({"op":"key","key":"Q"})"
        << "\n";
    s << R"({"op":"touch","phase":"began","x":540,"y":1000})"
      << "\n"
      << R"({"op":"step"})"
      << "\n";
    int x = round % 2 == 0 ? 400 : 680;
    s << R"({"op":"touch","phase":"moved","x":)" << x << R"(,"y":1000})"
      << "\n"
      << R"({"op":"step","frames":2})"
      << "\n"
      << R"({"op":"touch","phase":"ended","x":)" << x << R"(,"y":1000})"
      << "\n"
      << R"({"op":"step"})"
      << "\n"
      << R"({"op":"key","key":"Down"})"
      << "\n"
      << R"({"op":"step","frames":70})"
      << "\n";
    if (round == 5)
      s << R"({"op":"click","button":"Boom2"})"
        << "\n";
    if (round == 8)
      s << R"({"op":"click","button":"Boom"})"
        << "\n";
    s << R"({"op":"dump"})"
      << "\n";
  }
  return s.str();
}

std::string Play(uint64_t seed) {
  auto r = testing::RunScenario(Script(), RunnerOptions{.seed = seed});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string all;
  for (auto& d : r.dumps) {
    d.erase("log");  // the log names the temporary data folder, which differs per run
    all += d.dump() + "\n";
  }
  return all;
}

TEST(DeterminismTest, TheSameSeedAndScriptGiveTheSameGame) {
  std::string first = Play(7);
  EXPECT_EQ(first, Play(7));
  EXPECT_NE(first, Play(8)) << "another seed deals other pieces";
  EXPECT_NE(first.find("\"wells\""), std::string::npos);
}

// ---- The pinned hash --------------------------------------------------------------------------
//
// scenarios/long_game.jsonl plays three levels with every kind of input, both bombs, the panels
// and the start scene, and dumps the state 205 times. Its standard output, byte for byte (every
// dump key of every dump, the log and the sounds included), hashes with 64-bit FNV-1a to
// kLongGameHash. Box2D pins its determinism the same way: a hash that no build may change.
//
// When the game changes on purpose (a rule, a timing, a new dump key, the scenario itself), the
// hash changes with it. Then:
//   1. check that the change is meant: the failing test writes the new output to
//      artifacts/long_game.<build>.jsonl; compare it with the old one
//      (git stash; ./play run scenarios/long_game.jsonl > old.jsonl; git stash pop);
//   2. put the new hash, which the failure prints, here and in LONG_GAME_HASH of
//      tests/web/determinism.test.js;
//   3. keep the scenario's "# The last dump shows:" block true.
// A hash that changes in one build only (the browser, the runner) is a fault of determinism,
// never a reason to update: floating point, a standard library's algorithm or the order of a
// container differs there.
constexpr uint64_t kLongGameHash = 0xb930abd157d8f8b5;

const std::string kLongGame = std::string(CW_SOURCE_DIR) + "/scenarios/long_game.jsonl";

uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string Hex(uint64_t h) {
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Checks the output of one build against the pinned hash; keeps it in artifacts/ when it differs.
void ExpectPinned(const std::string& output, const std::string& build) {
  uint64_t h = Fnv1a64(output);
  if (h == kLongGameHash) return;
  std::string dir = std::string(CW_SOURCE_DIR) + "/artifacts";
  std::filesystem::create_directories(dir);
  std::string kept = dir + "/long_game." + build + ".jsonl";
  std::ofstream(kept, std::ios::binary) << output;
  ADD_FAILURE() << "the long game (" << build << ") hashes to " << Hex(h) << ", pinned "
                << Hex(kLongGameHash) << "; its output is in " << kept
                << ". How to update the hash: the comment above kLongGameHash";
}

TEST(DeterminismTest, TheLongGamePlaysAsPinned) {
  auto r = testing::RunScenarioFileInProcess(RunnerOptions{.file = kLongGame});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 205u);
  ExpectPinned(r.out, "tests");
}

TEST(DeterminismTest, TheHeadlessRunnerPlaysTheLongGameAsPinned) {
  testing::TempDir dir;
  std::string err = dir / "stderr.txt";
  std::string command =
      std::string("'") + CW_CROSSWELL_BINARY + "' run '" + kLongGame + "' 2>'" + err + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  std::ifstream errText(err);
  ASSERT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(errText), {});
  ExpectPinned(out, "runner");
}

}  // namespace
}  // namespace cw
