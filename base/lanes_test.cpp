#include "base/lanes.h"

#include <cmath>

#include <gtest/gtest.h>

namespace base {
namespace {

// Four lanes take SSE2's instruction on x86-64; eight lanes, in a build without AVX as this
// one is, take the plain loop: both must read a comparison the same way.
template <int Count>
void expect_comparisons_read_back() {
  using F = typename LaneVectors<Count>::F;
  using I = typename LaneVectors<Count>::I;
  using U = typename LaneVectors<Count>::U;
  const float inputs[] = {NAN, -2.0f, 0.25f, 4.0f};
  F v{};
  int positive = 0;
  for (int i = 0; i < Count; ++i) {
    v[i] = inputs[i % 4];
    if (v[i] > 0.0f) positive |= 1 << i;
  }
  EXPECT_EQ(lanes::sign_bits(v > 0.0f), positive);
  EXPECT_TRUE(lanes::any(v > 3.0f));
  EXPECT_FALSE(lanes::all(v > 3.0f));
  // NaN compares unequal to itself.
  EXPECT_FALSE(lanes::all(v == v));
  EXPECT_TRUE(lanes::all((v == v) | (v != v)));
  EXPECT_FALSE(lanes::any((v != v) & (v == v)));
  // Unsigned lanes compare unsigned: the top bit is the largest, not a sign.
  U orders = U{} + 1u;
  orders[Count - 1] = 0x80000000u;
  EXPECT_EQ(lanes::sign_bits(orders > U{} + 1u), 1 << (Count - 1));
  I none{};
  EXPECT_EQ(lanes::sign_bits(none), 0);
  EXPECT_EQ(lanes::sign_bits(none - 1), (1 << Count) - 1);
}

TEST(LanesTest, FourLanesReadBackAsBits) { expect_comparisons_read_back<4>(); }

TEST(LanesTest, EightLanesReadBackAsBits) { expect_comparisons_read_back<8>(); }

}  // namespace
}  // namespace base
