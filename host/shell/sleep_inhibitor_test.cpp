#include "host/shell/sleep_inhibitor.h"

#include <gtest/gtest.h>

#include "host/shell/testing/system_bus_peers.h"

namespace host::shell {
namespace {

using testing::PrivateSystemBus;
using testing::RecordingLogind;

TEST(HostShellSleepInhibitorTest, HoldsABlockingSleepLockUntilClosed) {
  PrivateSystemBus bus;
  RecordingLogind logind(bus.address());
  ASSERT_TRUE(logind.ready());
  base::Result<UniqueFd> first = inhibit_sleep("kivora", "Downloading wallpapers");
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  base::Result<UniqueFd> second = inhibit_sleep("kivora", "Applying an update");
  ASSERT_TRUE(second.ok());
  std::vector<RecordingLogind::Inhibitor> taken = logind.inhibitors();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].what, "sleep");
  EXPECT_EQ(taken[0].who, "kivora");
  EXPECT_EQ(taken[0].why, "Downloading wallpapers");
  EXPECT_EQ(taken[0].mode, "block");
  EXPECT_TRUE(logind.held(0));
  *first = UniqueFd();
  EXPECT_FALSE(logind.held(0));
  EXPECT_TRUE(logind.held(1)) << "each lock is its own";
}

TEST(HostShellSleepInhibitorTest, FailsWithoutLogind) {
  PrivateSystemBus bus;
  EXPECT_FALSE(inhibit_sleep("kivora", "why").ok());
}

}  // namespace
}  // namespace host::shell
