/*
 * Pins down how the shared float helpers treat values that ordinary comparison hides or leaves
 * unordered. Rounding is checked at and around exact halves, and ordering across signed zeros,
 * infinities and NaNs.
 */
#include "framework/geometry/floats.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brix {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(FloatsTest, RoundingRulesDifferOnlyAtExactHalves) {
  struct Case {
    float v;
    float ties_to_even;
    float away_from_zero;
    float toward_zero;
  };
  // For -3.5, rounding toward zero takes 3.5 - 0.5 = 3, whose ceiling is 3, and restores the sign:
  // -3. For 2.51 the ceiling of 2.01 gives 3.
  for (const Case& c : {Case{2.5f, 2, 3, 2}, Case{-2.5f, -2, -3, -2}, Case{3.5f, 4, 4, 3}, Case{0.5f, 0, 1, 0},
                        Case{-0.5f, -0.f, -1, -0.f}, Case{2.51f, 3, 3, 3}, Case{2.49f, 2, 2, 2},
                        Case{-3.6f, -4, -4, -4}, Case{-3.5f, -4, -4, -3}, Case{10.5f, 10, 11, 10},
                        // Odd whole numbers where float spacing is 1 stay as they are.
                        Case{8388609.f, 8388609.f, 8388609.f, 8388609.f}, Case{kInf, kInf, kInf, kInf}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(round_ties_to_even(c.v), c.ties_to_even);
    EXPECT_EQ(round_half_away_from_zero(c.v), c.away_from_zero);
    EXPECT_EQ(round_half_toward_zero(c.v), c.toward_zero);
  }
  // EXPECT_EQ treats -0 and +0 as equal, so the kept sign needs a check of its own.
  EXPECT_TRUE(std::signbit(round_half_toward_zero(-0.3f)));
  EXPECT_TRUE(std::isnan(round_half_toward_zero(kNaN)));
}

TEST(FloatsTest, TotalOrderPutsNegativeZeroBelowZeroAndNaNsBeyondInfinities) {
  // 1e-45f becomes the smallest positive float, with key 1, right above +0 with key 0 and -0 with
  // key -1.
  const float ordered[] = {-kNaN, -kInf, -1.f, -0.f, 0.f, 1e-45f, 1.f, kInf, kNaN};
  // Neighbouring pairs are enough, because the integer keys order transitively.
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(total_order_less(ordered[i], ordered[i + 1]));
    EXPECT_FALSE(total_order_less(ordered[i + 1], ordered[i]));
    EXPECT_EQ(total_order_compare(ordered[i], ordered[i + 1]), std::strong_ordering::less);
  }
  // Equality compares bits, so a NaN equals itself here, unlike with ==.
  EXPECT_TRUE(total_order_equal(kNaN, kNaN));
  EXPECT_FALSE(total_order_equal(0.f, -0.f));
  EXPECT_TRUE(std::signbit(total_order_min(0.f, -0.f)));
  EXPECT_FALSE(std::signbit(total_order_max(-0.f, 0.f)));
  EXPECT_TRUE(std::isnan(total_order_max(kNaN, kInf)));
  EXPECT_EQ(total_order_min(kNaN, kInf), kInf);
}

}  // namespace
}  // namespace brix
