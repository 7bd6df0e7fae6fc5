#include "src/desktop/platform/autostart.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/autostart_entry.h"
#include "host/shell/executable_path.h"
#include "host/shell/registry.h"
#include "host/shell/testing/recording_logger.h"
#include "host/shell/testing/scoped_env.h"
#include "src/desktop/platform/registry.h"

namespace kivora::platform {
namespace {

using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using host::shell::kRunKey;
using host::shell::testing::RecordingLogger;
using host::shell::testing::ScopedEnv;

// A user whose roaming folder is a fresh temporary folder.
struct FreshAutostartUser {
  TempDir home;
  ScopedEnv home_variable{"HOME", home.path().string()};
  ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
  host::shell::Registry registry{home / "config/kivora/registry", home / "config/autostart"};
};

TEST(AutostartTest, EnablingWritesTheQuotedCommandAndDisablingRemovesIt) {
  FreshAutostartUser user;
  std::string executable = host::shell::executable_path()->string();
  EXPECT_EQ(autostart_command().value(), "\"" + executable + "\" --autostart");
  EXPECT_FALSE(autostart_enabled());

  ASSERT_TRUE(autostart_set(true).ok());
  ASSERT_TRUE(autostart_set(true).ok());
  std::string entry = read_file(user.home / "config/autostart/kivora.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + executable + "\" --autostart\n"), std::string::npos) << entry;
  EXPECT_TRUE(autostart_enabled());

  ASSERT_TRUE(autostart_set(false).ok());
  EXPECT_FALSE(std::filesystem::exists(user.home / "config/autostart/kivora.desktop"));
  EXPECT_FALSE(autostart_enabled());
  EXPECT_TRUE(autostart_set(false).ok()) << "disabling without a value succeeds";
}

TEST(AutostartTest, TheStoredValueMatchesIgnoringTheCaseOfLettersOnly) {
  FreshAutostartUser user;
  std::string command = autostart_command().value();
  std::string upper = command;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<std::string, bool> cases[] = {
      {command, true},
      {upper, true},
      {command + " ", false},
      {" " + command, false},
      {command.substr(1, command.size() - 2), false},
  };
  for (const auto& [stored, enabled] : cases) {
    ASSERT_TRUE(user.registry.write(host::shell::RegistryRoot::CurrentUser, kRunKey, "kivora", stored).ok());
    EXPECT_EQ(autostart_enabled(), enabled) << stored;
  }
}

TEST(AutostartTest, AWriteFailureReadsRegistryAndTheUninstallHookLogsIt) {
  FreshAutostartUser user;
  std::filesystem::create_directories(user.home / "config");
  write_file(user.home / "config/autostart", "a file where the folder should be");
  auto enabled = autostart_set(true);
  ASSERT_FALSE(enabled.ok());
  EXPECT_EQ(enabled.error().outermost(), "registry");
  EXPECT_TRUE(
      enabled.error().to_string().starts_with("registry: create " + (user.home / "config/autostart").string() + ": "))
      << enabled.error().to_string();

  auto& logger = RecordingLogger::installed();
  logger.take_lines();
  uninstall_hook("0.1.10");
  auto lines = logger.take_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("ERROR kivora::update: autostart: registry: remove ")) << lines[0];
}

TEST(RegistryStringTest, ValuesBeyondTheReadersBufferAreAbsent) {
  FreshAutostartUser user;
  auto store = [&](const std::string& text) {
    ASSERT_TRUE(user.registry.write(RegistryRoot::CurrentUser, "Software\\Test", "v", text).ok());
  };
  store(std::string(1023, 'a'));
  EXPECT_EQ(read_registry_string(RegistryRoot::CurrentUser, "Software\\Test", "v")->size(), 1023u);
  store(std::string(1024, 'a'));
  EXPECT_EQ(read_registry_string(RegistryRoot::CurrentUser, "Software\\Test", "v"), std::nullopt);
  // A character beyond the first plane takes two units.
  store(std::string(1021, 'a') + "\xF0\x9F\x98\x80");
  EXPECT_TRUE(read_registry_string(RegistryRoot::CurrentUser, "Software\\Test", "v").has_value());
  store(std::string(1022, 'a') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(read_registry_string(RegistryRoot::CurrentUser, "Software\\Test", "v"), std::nullopt);
  // Three-byte characters take one unit each.
  std::string cjk;
  for (int i = 0; i < 1023; ++i) cjk += "\xE4\xB8\xAD";
  store(cjk);
  EXPECT_EQ(read_registry_string(RegistryRoot::CurrentUser, "Software\\Test", "v"), cjk);
}

TEST(RegistryStringTest, BuildNumberIsDecimalAfterTrimming) {
  FreshAutostartUser user;
  EXPECT_EQ(read_os_build(), 0u) << "no value";
  const std::pair<const char*, uint32_t> cases[] = {
      {"22631", 22631}, {" 19045\t\n", 19045}, {"+22000", 22000},           {"", 0},           {"++1", 0},
      {"-5", 0},        {"2263l", 0},          {"4294967295", 4294967295u}, {"4294967296", 0},
  };
  for (const auto& [text, build] : cases) {
    ASSERT_TRUE(user.registry
                    .write(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                           "CurrentBuildNumber", std::string(text))
                    .ok());
    EXPECT_EQ(read_os_build(), build) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace kivora::platform
