#include "base/panic.h"

#include <string>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(PanicTest, ReportGoesToTheHookWithItsLocation) {
  std::string seen;
  set_panic_hook([&](const PanicInfo& info) { seen = describe_panic(info); });
  report_panic("task failed");
  set_panic_hook(nullptr);
  EXPECT_NE(seen.find("panic_test.cpp:"), std::string::npos) << seen;
  EXPECT_TRUE(seen.ends_with(": task failed")) << seen;
}

TEST(PanicDeathTest, FatalEndsTheProgramWithItsMessage) {
  EXPECT_DEATH(fatal("must construct App on main thread"), "must construct App on main thread");
}

}  // namespace
}  // namespace base
