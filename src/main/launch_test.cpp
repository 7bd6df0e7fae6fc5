#include "src/main/launch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "src/app/ui_bridge/ui_posts.h"
#include "src/main/main_test_support.h"
#include "src/service/account/account_test_support.h"

namespace kivora {
namespace {

using base::testing::read_file;
using testing::expect_in_child;
using testing::line_index;
using testing::UserFolders;

// The desktop program's UI, quit from the tray's "Quit" once the launch has started the UI
// bridge: the message loop ends, the run time stops and the state is saved.
TEST(KivoraLaunchTest, TheTraysQuitEndsTheMessageLoopAndTheProgramSavesItsState) {
  UserFolders folders;
  folders.write_config();
  expect_in_child([&]() -> std::string {
    for (const std::string& variable : folders.environment()) ::putenv(strdup(variable.c_str()));
    RunHooks hooks = desktop_hooks();
    hooks.account_client = [](uint32_t concurrency) {
      return account::new_account_client(concurrency, "http://127.0.0.1:9",
                                         std::make_unique<account::testing::MemorySessionStore>(
                                             std::make_shared<account::testing::MemorySessionStore::Contents>()));
    };
    std::thread tray_user([] {
      // Refused until the launch starts the bridge.
      while (!ui_bridge::post_quit()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    base::Result<void> ran = run({"kivora"}, hooks);
    tray_user.join();
    return ran.ok() ? "" : ran.error().to_string();
  });
  std::vector<std::string> lines = folders.log_lines();
  const int starting = line_index(lines, "INFO  kivora: kivora 0.1.10 starting (brix-kit)");
  const int quit = line_index(lines, "INFO  kivora: quit");
  EXPECT_EQ(starting, 0) << ::testing::PrintToString(lines);
  EXPECT_GT(quit, starting) << ::testing::PrintToString(lines);
  EXPECT_NE(read_file(folders.state_file()).find("\"telemetry\""), std::string::npos);
}

}  // namespace
}  // namespace kivora
