#include "base/numeric.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace base {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumericTest, SaturatingCastClampsAndMapsNaNToZero) {
  struct Case {
    double in;
    int32_t out;
  };
  for (const Case& c : {Case{1.9, 1}, Case{-1.9, -1}, Case{kNaN, 0}, Case{kInf, INT32_MAX},
                        Case{-kInf, INT32_MIN}, Case{3e9, INT32_MAX}, Case{-3e9, INT32_MIN}}) {
    EXPECT_EQ(saturating_cast<int32_t>(c.in), c.out) << c.in;
  }
  EXPECT_EQ(saturating_cast<uint32_t>(-5.0), 0u);
  EXPECT_EQ(saturating_cast<uint64_t>(1e30), UINT64_MAX);
  EXPECT_EQ(saturating_cast<int64_t>(9.3e18f), INT64_MAX);
  EXPECT_EQ(saturating_cast<uint8_t>(255.9), 255);
}

TEST(NumericTest, MinAndMaxIgnoreNaN) {
  EXPECT_EQ(float_max(1.0, kNaN), 1.0);
  EXPECT_EQ(float_max(kNaN, 2.0), 2.0);
  EXPECT_EQ(float_min(std::numeric_limits<float>::quiet_NaN(), 2.0f), 2.0f);
  EXPECT_EQ(float_min(3.0, -1.0), -1.0);
  EXPECT_EQ(float_max(3.0, -1.0), 3.0);
  EXPECT_TRUE(std::isnan(float_max(kNaN, kNaN)));
}

}  // namespace
}  // namespace base
