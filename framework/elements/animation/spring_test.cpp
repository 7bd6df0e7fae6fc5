#include "framework/elements/animation/spring.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brix {
namespace {

struct Regime {
  const char* name;
  SpringParameters spring;
};
// Critical damping of k = 100, m = 1 is c = 20.
const Regime kRegimes[] = {
    {"under-damped", {100, 4, 1}},
    {"critically damped", {100, 20, 1}},
    {"over-damped", {100, 60, 1}},
};

TEST(SpringTest, AtTimeZeroTheStateIsUnchanged) {
  for (const Regime& r : kRegimes) {
    SCOPED_TRACE(r.name);
    SpringMatrix m = spring_value(r.spring, 0);
    EXPECT_FLOAT_EQ(m[0][0], 1);
    EXPECT_FLOAT_EQ(m[0][1], 0);
    EXPECT_FLOAT_EQ(m[1][0], 0);
    EXPECT_FLOAT_EQ(m[1][1], 1);
  }
}

TEST(SpringTest, EveryRegimeSettlesOnItsTarget) {
  for (const Regime& r : kRegimes) {
    SCOPED_TRACE(r.name);
    SpringState s = spring_state_at(r.spring, 0, 0, 10, 10);
    EXPECT_NEAR(s.position, 10, 1e-3);
    EXPECT_NEAR(s.velocity, 0, 1e-3);
  }
}

TEST(SpringTest, MovesAsTheEquationOfMotionSays) {
  // x'' = -(k x + c x') / m, checked by central differences of the closed form.
  for (const Regime& r : kRegimes) {
    SCOPED_TRACE(r.name);
    const float t = 0.1f, h = 1e-3f;
    SpringState before = spring_state_at(r.spring, 1, 0, 0, t - h);
    SpringState now = spring_state_at(r.spring, 1, 0, 0, t);
    SpringState after = spring_state_at(r.spring, 1, 0, 0, t + h);
    EXPECT_NEAR((after.position - before.position) / (2 * h), now.velocity, 0.02);
    const float acceleration = (after.velocity - before.velocity) / (2 * h);
    EXPECT_NEAR(acceleration, -(r.spring.stiffness * now.position + r.spring.damping * now.velocity), 0.5);
  }
}

TEST(SpringTest, AnUnderDampedSpringOvershoots) {
  SpringState s = spring_state_at(kRegimes[0].spring, 0, 0, 1, static_cast<float>(M_PI) / 10);
  EXPECT_GT(s.position, 1) << "half a period on it lies beyond the target";
  SpringState c = spring_state_at(kRegimes[1].spring, 0, 0, 1, static_cast<float>(M_PI) / 10);
  EXPECT_LT(c.position, 1) << "a critically damped one never crosses";
}

}  // namespace
}  // namespace brix
