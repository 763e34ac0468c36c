// A small seedable generator (PCG32) with its own uniform helpers, so that the same seed gives
// the same numbers with every compiler and standard library (the standard distributions differ).
#pragma once

#include <cstdint>

namespace cw {

// The multiplicative inverse of an odd number modulo 2^64 (Newton's iteration: each step
// doubles the correct low bits, from 3).
constexpr uint64_t InverseMod64(uint64_t a) {
  uint64_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }

  void Seed(uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
  }

  // The seed that puts a fresh generator in this one's present state: Seed(SeedOfState())
  // continues the very same sequence (a replay starts where its game found the generator).
  uint64_t SeedOfState() const {
    constexpr uint64_t inverse = InverseMod64(kMultiplier);
    return (state_ - kIncrement) * inverse - kIncrement;
  }

  // Uniform over all 32-bit values.
  uint32_t Next() {
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
  }

  // Uniform integer in [min, maxExclusive); min when the range is empty.
  int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    // Rejection keeps every value equally likely.
    uint32_t threshold = (0u - span) % span;
    uint32_t r;
    do r = Next();
    while (r < threshold);
    return min + static_cast<int>(r % span);
  }

  // Uniform float in [0, 1).
  float Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  // Uniform float in [min, max).
  float Range(float min, float max) { return min + (max - min) * Value(); }

 private:
  static constexpr uint64_t kMultiplier = 6364136223846793005ULL;
  static constexpr uint64_t kIncrement = 1442695040888963407ULL;

  uint64_t state_ = 0;
};

}  // namespace cw
