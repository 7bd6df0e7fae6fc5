/*
 * Checks that a backdrop request can be read back from the window and that a request on a bad
 * handle only logs.
 */
#include "framework_windows/fast/backdrop.h"

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"
#include "framework_windows/testing/window_fixture.h"

namespace brix_windows {
namespace {

using BackdropTest = BrixWindowsWindowTest;

TEST_F(BackdropTest, TheBackdropAskedForIsKeptOnTheWindowAndAFailureOnlyWarns) {
  const win::WindowHandle hwnd = open(request()).state()->hwnd;
  EXPECT_EQ(system_backdrop(hwnd), kSystemBackdropAuto);
  set_system_backdrop(hwnd, kSystemBackdropTransientWindow);
  EXPECT_EQ(system_backdrop(hwnd), kSystemBackdropTransientWindow);
  // Going back to automatic proves that a later request replaces the stored one.
  set_system_backdrop(hwnd, kSystemBackdropAuto);
  EXPECT_EQ(system_backdrop(hwnd), kSystemBackdropAuto);

  auto& log = brix::testing::LogCapture::installed();
  // Drops the lines logged so far, so that the count below covers only the failing call.
  log.take();
  set_system_backdrop(win::WindowHandle{0xDEAD}, kSystemBackdropTransientWindow);
  const auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Warn);
  EXPECT_EQ(lines[0].target, "brix_windows::fast::backdrop");
  // The 3 is kSystemBackdropTransientWindow as the message formats it.
  EXPECT_EQ(lines[0].message, "Setting the system backdrop to 3 failed: invalid window handle");
}

}  // namespace
}  // namespace brix_windows
