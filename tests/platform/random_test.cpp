// The seedable generator: the seed of its present state continues its very sequence, which is
// how a replay of a game that began mid-session deals the same pieces.
#include "platform/random.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(RandomTest, TheSeedOfItsStateContinuesTheSequence) {
  for (uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFFFFFull}) {
    Random a(seed);
    EXPECT_EQ(a.SeedOfState(), seed) << "a fresh generator's state comes from its seed";
    for (int i = 0; i < 137; ++i) a.Next();
    Random b(a.SeedOfState());
    for (int i = 0; i < 50; ++i) ASSERT_EQ(a.Range(0, 7), b.Range(0, 7)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace cw
