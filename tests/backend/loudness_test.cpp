// The mix's loudness rules, shared with the page: the mixer's numbers are those of
// src/backend/loudness.json, and its limiter meets the cases of loudness_cases.json, which
// the page's limiter meets too (tests/scripts/loudness.test.js).
#include "backend/loudness.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/audio_mixer.h"
#include "support/case_name.h"

namespace cw {
namespace {

using nlohmann::json;

// Checks the mixer's constants against one JSON file, then runs each case of a second one through
// a fresh Limiter as a parameterised test. A case passes from SharedCases through Signal, which
// renders one channel, into an interleaved buffer that the limiter rewrites in place. The case's
// expect word then picks the checks that the output must pass.
json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

// Parsed on the first call and kept for the process. The result is const, so operator[] must be
// given a key that exists: a const json cannot insert a null for a missing one.
const json& Rules() {
  static const json rules = ReadJson(std::string(CW_SOURCE_DIR) + "/src/backend/loudness.json");
  return rules;
}

TEST(LoudnessRulesTest, TheMixerUsesTheOneDefinition) {
  EXPECT_FLOAT_EQ(Mixer::kCeiling, Rules()["ceiling"].get<float>());
  EXPECT_DOUBLE_EQ(Limiter::kLookaheadSeconds, Rules()["lookaheadSeconds"].get<double>());
  EXPECT_DOUBLE_EQ(Limiter::kReleaseSeconds, Rules()["releaseSeconds"].get<double>());
  EXPECT_DOUBLE_EQ(Mixer::kRepeatWindow, Rules()["repeatWindowSeconds"].get<double>());
}

struct LoudnessCase {
  std::string name;
  json definition;  // the case as the shared file writes it
};

void PrintTo(const LoudnessCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs while the tests are being registered, so a case file that does not parse is not reported as
// the failure of one test.
std::vector<LoudnessCase> SharedCases() {
  std::vector<LoudnessCase> out;
  json file = ReadJson(std::string(CW_SOURCE_DIR) + "/tests/backend/loudness_cases.json");
  for (const json& c : file["cases"]) out.push_back({c["name"].get<std::string>(), c});
  return out;
}

// One channel of the case's signal, as the shared file describes it.
std::vector<float> Signal(const json& s, int rate) {
  // Rounded, not cut: 0.29 seconds at a rate of 100 comes to 28.999999999999996, which a plain
  // cast would turn into 28 frames.
  const auto frames = static_cast<size_t>(std::lround(s["seconds"].get<double>() * rate));
  std::vector<float> out(frames);
  for (size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    if (s.contains("sine"))
      out[n] = static_cast<float>(s["amplitude"].get<double>() *
                                  std::sin(2 * M_PI * s["sine"].get<double>() * t));
    else
      out[n] = s["level"].get<float>();
  }
  // Overwrites a single sample after the signal is laid down, so spikeAt has to round to a frame
  // before the end.
  if (s.contains("spike"))
    out[static_cast<size_t>(std::lround(s["spikeAt"].get<double>() * rate))] =
        s["spike"].get<float>();
  return out;
}

class SharedLoudnessTest : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(SharedLoudnessTest, TheLimiterMeetsTheRule) {
  const json& c = GetParam().definition;
  const int rate = c["rate"].get<int>(), channels = c["channels"].get<int>();
  const float ceiling = Rules()["ceiling"].get<float>();
  const std::vector<float> in = Signal(c["signal"], rate);
  const size_t frames = in.size();
  std::vector<float> io(frames * static_cast<size_t>(channels));
  for (size_t n = 0; n < frames; ++n)
    for (int ch = 0; ch < channels; ++ch) io[n * static_cast<size_t>(channels) + ch] = in[n];
  Limiter limiter(rate, channels, ceiling);
  limiter.Process(io.data(), static_cast<int>(frames));
  std::vector<float> out(frames);  // the first channel; every channel must agree with it
  for (size_t n = 0; n < frames; ++n) {
    out[n] = io[n * static_cast<size_t>(channels)];
    for (int ch = 1; ch < channels; ++ch)
      ASSERT_EQ(io[n * static_cast<size_t>(channels) + ch], out[n]) << "frame " << n;
  }
  // The look-ahead counts the current frame, so a window of one frame means no delay at all, and
  // max keeps a very low rate from giving zero.
  const auto window = static_cast<size_t>(
      std::max(1L, std::lround(Rules()["lookaheadSeconds"].get<double>() * rate)));
  const size_t latency = window - 1;
  ASSERT_EQ(static_cast<size_t>(limiter.latencyFrames()), latency);
  for (float v : out) ASSERT_LE(std::fabs(v), ceiling * (1 + 1e-6f));

  const std::string expect = c["expect"].get<std::string>();
  if (expect == "unchanged") {
    // Exact equality: the gain must be precisely 1. The last frames of the input are still inside
    // the limiter after one call, so the loop stops short of them.
    for (size_t n = 0; n + latency < frames; ++n)
      ASSERT_EQ(out[n + latency], in[n]) << "frame " << n;
  } else if (expect == "held") {
    float loudest = 0;
    // Only the second half counts, which leaves out the initial delay and the first change of
    // gain.
    for (size_t n = frames / 2; n < frames; ++n) loudest = std::max(loudest, std::fabs(out[n]));
    EXPECT_GE(loudest, ceiling * 0.97f) << "held at the ceiling, not turned down wholesale";
  } else {
    ASSERT_EQ(expect, "spike");
    const json& s = c["signal"];
    const auto at = static_cast<size_t>(std::lround(s["spikeAt"].get<double>() * rate));
    const float level = s["level"].get<float>(), spike = s["spike"].get<float>();
    EXPECT_NEAR(out[at + latency], ceiling, 1e-5f) << "the spike itself, at the ceiling";
    // With latency at window - 1 this reads output frame at - 2, written before the limiter has
    // met the spike.
    EXPECT_FLOAT_EQ(out[at - window - 1 + latency], level) << "before the look-ahead, untouched";
    EXPECT_LT(out[at - 1 + latency], level) << "the gain is down before the spike comes out";
    // The reduction left, as a share of the reduction at the spike, k release times after it.
    const double first = 1 - ceiling / spike;
    // If the spike is twice the ceiling, first is 0.5; an output at 0.8 of the level then has 0.2
    // / 0.5 = 0.4 of the reduction left.
    auto left = [&](double releases) {
      const double seconds = releases * Rules()["releaseSeconds"].get<double>();
      const size_t n = at + latency + window + static_cast<size_t>(std::lround(seconds * rate));
      return (1 - out[n] / level) / first;
    };
    // An exponential release leaves e^-1, about 0.37, after one release time and e^-5, about
    // 0.007, after five, which these bounds enclose.
    EXPECT_GT(left(1), 0.25) << "not back before its time";
    EXPECT_LT(left(1), 0.5) << "on its way back after one release time";
    EXPECT_LT(left(5), 0.02) << "back after five";
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, SharedLoudnessTest, ::testing::ValuesIn(SharedCases()),
                         test::CaseName());

}  // namespace
}  // namespace cw
