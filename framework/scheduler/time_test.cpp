/*
 * Checks that adding and subtracting instants agree across the carry between nanoseconds and
 * seconds, and that overflow ends the program.
 */
#include "framework/scheduler/time.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

TEST(InstantTest, AddingCarriesNanosecondsIntoSeconds) {
  struct Case {
    Instant start;
    Duration span;
    Instant sum;
  };
  for (const Case& c : {Case{{1, 600'000'000}, {0, 500'000'000}, {2, 100'000'000}},
                        Case{{1, 0}, {0, 999'999'999}, {1, 999'999'999}},
                        Case{{0, 999'999'999}, {0, 1}, {1, 0}}}) {
    EXPECT_EQ(c.start.checked_add(c.span), c.sum);
    EXPECT_EQ(c.sum.saturating_duration_since(c.start), c.span);
  }
  EXPECT_EQ((Instant{1, 0}).saturating_duration_since(Instant{2, 0}), Duration());
}

TEST(InstantDeathTest, OverflowEndsTheProgram) {
  // Here the seconds alone overflow.
  EXPECT_DEATH((Instant{1, 0}).checked_add(Duration::max()), "overflow when adding duration to instant");
  // Here the seconds still fit, and only the carry from 999,999,999 + 1 nanoseconds overflows,
  // which reaches the second check.
  EXPECT_DEATH((Instant{UINT64_MAX, 999'999'999}).checked_add(Duration(0, 1)),
               "overflow when adding duration to instant");
}

}  // namespace
}  // namespace brix
