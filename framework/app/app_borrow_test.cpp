/*
 * Checks that the busy query follows the borrow state of the calling thread's App and turns false
 * once that App is destroyed.
 */
#include "framework/app/app_borrow.h"

#include <thread>

#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix {
namespace {

TEST(AppBorrowTest, TheThreadsAppIsBusyWhileBorrowedAndNotOnceGone) {
  auto test = std::make_unique<testing::TestApp>();
  EXPECT_FALSE(app_borrow::app_is_borrowed()) << "a new App is this thread's, and free";
  {
    AppMut busy = test->borrow();
    EXPECT_TRUE(app_borrow::app_is_borrowed());
    // Starts as true, so the false expected below can only come from the other thread's answer.
    bool elsewhere = true;
    std::thread([&] { elsewhere = app_borrow::app_is_borrowed(); }).join();
    EXPECT_FALSE(elsewhere) << "another thread has no App";
  }
  EXPECT_FALSE(app_borrow::app_is_borrowed());
  test.reset();
  EXPECT_FALSE(app_borrow::app_is_borrowed()) << "gone";
}

}  // namespace
}  // namespace brix
