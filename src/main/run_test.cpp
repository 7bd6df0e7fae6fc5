#include "src/main/run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/shell/single_instance.h"
#include "src/main/main_test_support.h"
#include "src/service/account/account_test_support.h"

namespace kivora {
namespace {

using base::testing::read_file;
using testing::expect_in_child;
using testing::line_index;
using testing::UserFolders;

struct LaunchSeen {
  bool ran = false;
  bool autostarted = false;
  bool has_any_source = false;
  bool show_widget = false;
  bool activation = false;
  bool account_status = false;
};

// Hooks of a run without a user interface: the account's session kept in memory, and a UI
// that notes what the launch was given and quits at once.
RunHooks headless_hooks(LaunchSeen& seen, std::optional<std::string> session = std::nullopt) {
  auto contents = std::make_shared<account::testing::MemorySessionStore::Contents>();
  contents->token = std::move(session);
  return RunHooks{
      .before_threads = nullptr,
      .account_client =
          [contents](uint32_t concurrency) {
            return account::new_account_client(concurrency, "http://127.0.0.1:9",
                                               std::make_unique<account::testing::MemorySessionStore>(contents));
          },
      .run_ui =
          [&seen](LaunchArgs args, const ShutDown&) {
            seen = LaunchSeen{.ran = true,
                              .autostarted = args.autostarted,
                              .has_any_source = args.has_any_source,
                              .show_widget = args.show_widget,
                              .activation = args.activation != nullptr,
                              .account_status = args.shared->account->membership_status().has_value()};
          },
  };
}

void enter(const UserFolders& folders) {
  for (const std::string& variable : folders.environment()) ::putenv(strdup(variable.c_str()));
}

TEST(KivoraRunTest, ArgumentsCountAsAutostartOnlyWhenOneIsExactlyTheFlag) {
  struct Case {
    std::vector<std::string> arguments;
    bool autostart;
  };
  const Case cases[] = {
      {{"kivora"}, false},
      {{"kivora", "--autostart"}, true},
      {{"kivora", "--verbose", "--autostart"}, true},
      {{"kivora", "--Autostart"}, false},
      {{"kivora", "--autostart=1"}, false},
      {{"kivora", " --autostart"}, false},
      {{"--autostart"}, false},  // the program's own path
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launched_with_autostart(c.arguments), c.autostart) << ::testing::PrintToString(c.arguments);
  }
}

TEST(KivoraRunTest, StartsLaunchesAndOnQuitStopsAndSavesTheState) {
  UserFolders folders;
  folders.write_config(R"(, "show_widget": true)");
  expect_in_child([&]() -> std::string {
    enter(folders);
    LaunchSeen seen;
    base::Result<void> ran = run({"kivora", "--autostart"}, headless_hooks(seen));
    if (!ran.ok()) return "run failed: " + ran.error().to_string();
    if (!seen.ran) return "the UI did not run";
    if (!seen.autostarted || seen.has_any_source || !seen.show_widget || !seen.activation) return "wrong launch args";
    return "";
  });

  std::vector<std::string> lines = folders.log_lines();
  const int starting = line_index(lines, "INFO  kivora: kivora 0.1.10 starting (brix-kit)");
  const int updates_off = line_index(lines, "INFO  kivora::update: updates off, not installed: ");
  const int quit = line_index(lines, "INFO  kivora: quit");
  EXPECT_EQ(starting, 0) << ::testing::PrintToString(lines);
  EXPECT_GT(updates_off, starting) << ::testing::PrintToString(lines);
  EXPECT_GT(quit, updates_off) << ::testing::PrintToString(lines);
  EXPECT_EQ(line_index(lines, "ERROR"), -1) << ::testing::PrintToString(lines);
  // The state is saved at quit, the configuration only when it changes.
  EXPECT_NE(read_file(folders.state_file()).find("\"telemetry\""), std::string::npos);
  EXPECT_EQ(read_file(folders.config_file()), R"({"site_url": "http://127.0.0.1:9", "show_widget": true})");
}

TEST(KivoraRunTest, WithoutASessionTheStoredAccountIsDroppedAndTheDropIsSavedAtQuit) {
  const std::string stored =
      R"({"account":{"email":"m@example.com","tier":"plus","tiers":["plus"]},)"
      R"("custom_subscriptions":[{"id":7,"combo_uuid":"c7","aspect_ratio":"16:9","enabled":true}]})";
  struct Case {
    std::optional<std::string> session;
    bool account_kept;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"session-token", true}}) {
    UserFolders folders;
    folders.write_config();
    folders.write_state(stored);
    expect_in_child([&]() -> std::string {
      enter(folders);
      LaunchSeen seen;
      base::Result<void> ran = run({"kivora"}, headless_hooks(seen, c.session));
      if (!ran.ok()) return "run failed: " + ran.error().to_string();
      if (seen.account_status != c.account_kept) return "the account client's status is not as stored";
      return "";
    });
    const std::string saved = read_file(folders.state_file());
    EXPECT_EQ(saved.find("m@example.com") != std::string::npos, c.account_kept) << saved;
    EXPECT_EQ(saved.find("\"c7\"") != std::string::npos, c.account_kept) << saved;
  }
}

TEST(KivoraRunTest, ASecondStartSignalsTheFirstAndEndsWithoutTouchingItsFiles) {
  UserFolders folders;
  expect_in_child([&]() -> std::string {
    enter(folders);
    auto place = host::shell::runtime_folder("kivora");
    if (!place.ok()) return place.error().to_string();
    // The first instance, as the running program holds it.
    auto lock = host::shell::InstanceLock::acquire(*place);
    auto activation = host::shell::ActivationEvent::create(*place);
    if (!lock.ok() || !*lock || !activation.ok()) return "the first instance could not be set up";

    LaunchSeen seen;
    base::Result<void> ran = run({"kivora"}, headless_hooks(seen));
    if (!ran.ok()) return "run failed: " + ran.error().to_string();
    if (seen.ran) return "the second instance launched its UI";
    if (!activation->wait_for(std::chrono::seconds(5))) return "the first instance was not signalled";
    return "";
  });
  EXPECT_EQ(folders.log_lines(), std::vector<std::string>{"INFO  kivora: already running; asked it to open settings"});
  EXPECT_FALSE(std::filesystem::exists(folders.state_file()));
  EXPECT_FALSE(std::filesystem::exists(folders.config_file()));
}

TEST(KivoraRunTest, AnAccountClientThatCannotBeBuiltEndsStartUpWithTheErrorLoggedAndNothingSaved) {
  UserFolders folders;
  folders.write_config();
  expect_in_child([&]() -> std::string {
    enter(folders);
    LaunchSeen seen;
    RunHooks hooks = headless_hooks(seen);
    hooks.account_client = [](uint32_t) -> base::Result<account::AccountClients> {
      return base::Error("no TLS").context("download client");
    };
    base::Result<void> ran = run({"kivora"}, hooks);
    if (ran.ok()) return "run succeeded";
    if (ran.error().to_string() != "download client: no TLS") return "wrong error: " + ran.error().to_string();
    if (seen.ran) return "the UI ran";
    return "";
  });
  std::vector<std::string> lines = folders.log_lines();
  EXPECT_NE(line_index(lines, "ERROR kivora: start-up failed: download client: no TLS"), -1)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(line_index(lines, "INFO  kivora: quit"), -1);
  EXPECT_FALSE(std::filesystem::exists(folders.state_file()));
}

}  // namespace
}  // namespace kivora
