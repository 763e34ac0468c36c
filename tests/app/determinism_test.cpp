// The same seed and the same script give the same game, frame for frame: scenarios, replays and
// bots rely on it. A different seed changes the random pieces.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/scenario.h"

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

}  // namespace
}  // namespace cw
