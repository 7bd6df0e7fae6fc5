/*
 * Runs the set-up with the switch on and then off, each in a fresh TestApp, and expects the
 * opposite reduced-motion flag.
 */
#include "kit/motion/kit_init.h"

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix_kit {
namespace {

TEST(KitInitTest, MotionIsReducedExactlyWhenTheDesktopDoesNotAnimate) {
  for (const bool animates : {true, false}) {
    brix::testing::TestApp test;
    brix::AppMut app = test.borrow();
    init(*app, animates);
    EXPECT_EQ(app->reduce_motion(), !animates) << animates;
  }
}

}  // namespace
}  // namespace brix_kit
