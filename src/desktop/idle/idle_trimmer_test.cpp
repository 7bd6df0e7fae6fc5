#include "src/desktop/idle/idle_trimmer.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/desktop/idle/activity.h"

namespace kivora::idle {
namespace {

// One ten-second tick of the trimmer: the clock then, whether the program was busy, whether
// something touched the activity clock just before, and whether the tick trims.
struct Tick {
  uint64_t now_ms;
  bool busy;
  bool touched_before;
  bool trims;
};

void run(const std::vector<Tick>& ticks) {
  IdleTrimmer trimmer;
  uint64_t last_activity = 0;
  for (const Tick& tick : ticks) {
    if (tick.touched_before) last_activity = tick.now_ms - 1;
    EXPECT_EQ(trimmer.check(tick.now_ms, tick.busy, last_activity), tick.trims) << "at " << tick.now_ms;
    if (tick.busy) {
      EXPECT_EQ(last_activity, tick.now_ms);
    }
  }
}

TEST(IdleTrimmerTest, FirstTrimComesAtTheThirtySecondTickAfterLaunch) {
  run({{10'000, false, false, false}, {20'000, false, false, false}, {30'000, false, false, true}});
}

TEST(IdleTrimmerTest, TrimsOncePerQuietSpell) {
  run({{30'000, false, false, true},
       {40'000, false, false, false},
       {70'000, false, false, false},
       {300'000, false, false, false}});
}

TEST(IdleTrimmerTest, ActivityThenThirtyQuietSecondsTrimsAgain) {
  run({{30'000, false, false, true},
       {40'000, false, true, false},
       {50'000, false, false, false},
       {60'000, false, false, false},
       {70'000, false, false, true},
       {80'000, false, false, false}});
}

TEST(IdleTrimmerTest, BusyProgramNeverTrims) {
  // The settings window open, or the left button held, on every tick for minutes.
  std::vector<Tick> ticks;
  for (uint64_t t = 10'000; t <= 600'000; t += 10'000) ticks.push_back({t, true, false, false});
  ticks.push_back({610'000, false, false, false});
  ticks.push_back({640'000, false, false, true});
  run(ticks);
}

TEST(IdleTrimmerTest, ActivityClockAfterTheLastActivityCountsAsNoIdleTime) {
  IdleTrimmer trimmer;
  uint64_t last_activity = 90'000;
  EXPECT_FALSE(trimmer.check(60'000, false, last_activity));
}

TEST(ActivityTest, TouchStoresTheActivityClock) {
  const uint64_t before = activity_clock_ms();
  touch();
  EXPECT_GE(last_activity_ms(), before);
  EXPECT_LE(last_activity_ms(), activity_clock_ms());
}

}  // namespace
}  // namespace kivora::idle
