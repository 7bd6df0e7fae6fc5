/*
 * Tests the Registry store and the quoting of Exec arguments. Each Registry test works in a
 * temporary folder of its own and checks through two views: what the read methods answer, and what
 * lies on disk as the registry file or a .desktop entry. Ordinary keys go to the registry file,
 * while values under kRunKey go to the autostart folder instead. Opening a second Registry on the
 * same paths, or writing the file by hand, shows that the file alone carries the state.
 */
#include "host/shell/registry.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/autostart_entry.h"

namespace host::shell {
namespace {

using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

constexpr std::string_view kPersonalize = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr std::string_view kAccent = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";

TEST(RegistryTest, ValuesAreAbsentUntilWrittenAndSurviveInTheFile) {
  TempDir dir;
  Registry registry(dir / "kivora/registry", dir / "autostart");
  EXPECT_EQ(registry.read(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme"), std::nullopt);

  // The test never makes the "kivora" folder, so the write has to create it. The 0u selects the
  // uint32_t alternative of RegistryValue, which is why read_dword finds it below.
  ASSERT_TRUE(registry.write(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme", 0u).ok());
  std::vector<uint8_t> palette = {0xa6, 0xd8, 0xff, 0x00, 0x00, 0x78, 0xd4, 0xff};
  ASSERT_TRUE(registry.write(RegistryRoot::CurrentUser, kAccent, "AccentPalette", palette).ok());
  // Holds the characters a line of the form name=value could trip over: the separator, a backslash
  // and a line break. The value name "odd=name" puts the separator on the other side too, so both
  // halves must come back unchanged.
  std::string awkward = "a=b\\c\nd";
  ASSERT_TRUE(registry.write(RegistryRoot::LocalMachine, "SOFTWARE\\Test", "odd=name", awkward).ok());

  // A second object on the same paths: what it reads must have come from the file, not from
  // anything the first object holds.
  Registry reopened(dir / "kivora/registry", dir / "autostart");
  // Keys and names match without regard to ASCII case.
  EXPECT_EQ(reopened.read_dword(RegistryRoot::CurrentUser, kPersonalize, "appsuselighttheme"), 0u);
  EXPECT_EQ(reopened.read_binary(RegistryRoot::CurrentUser, kAccent, "AccentPalette"), palette);
  EXPECT_EQ(reopened.read_string(RegistryRoot::LocalMachine, "software\\test", "ODD=NAME"), awkward);
  // The roots are apart, and a value of another type reads as absent.
  EXPECT_EQ(reopened.read(RegistryRoot::LocalMachine, kPersonalize, "AppsUseLightTheme"), std::nullopt);
  EXPECT_EQ(reopened.read_string(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme"), std::nullopt);

  // The name held a number until here. After the write read_string must answer, so a write
  // replaces the type together with the value.
  ASSERT_TRUE(reopened.write(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme", std::string("1")).ok());
  EXPECT_EQ(reopened.read_string(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme"), "1");
  ASSERT_TRUE(reopened.remove(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme").ok());
  // The second removal finds nothing and still succeeds, so callers need not check for existence
  // first.
  EXPECT_TRUE(reopened.remove(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme").ok());
  EXPECT_EQ(reopened.read(RegistryRoot::CurrentUser, kPersonalize, "AppsUseLightTheme"), std::nullopt);
  // Removing one value must leave the values of other keys in the same file as they were.
  EXPECT_EQ(reopened.read_binary(RegistryRoot::CurrentUser, kAccent, "AccentPalette"), palette);
}

TEST(RegistryTest, AHandWrittenFileIsReadAndItsBrokenLinesSkipped) {
  TempDir dir;
  // A line is bad here for one reason each: "stray" stands before any key, "hex:abc" has an odd
  // number of digits, and "12x" has a letter after its digits. Good lines before and after the bad
  // ones must still be read.
  write_file(dir / "registry",
             "# preset for a test\n"
             "stray=dword:1\n"
             "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent]\n"
             "AccentColorMenu=dword:4292311040\n"
             "AccentPalette=hex:abc\n"
             "Broken=dword:12x\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
             "CurrentBuildNumber=sz:22631\n");
  Registry registry(dir / "registry", dir / "autostart");
  // 4292311040 is above 2147483647, so it fits only when the number is parsed as unsigned 32-bit.
  EXPECT_EQ(registry.read_dword(RegistryRoot::CurrentUser, kAccent, "AccentColorMenu"), 4292311040u);
  // A malformed value reads as absent, just as one never written, so readers fall back to their
  // defaults.
  EXPECT_EQ(registry.read(RegistryRoot::CurrentUser, kAccent, "AccentPalette"), std::nullopt);
  EXPECT_EQ(registry.read(RegistryRoot::CurrentUser, kAccent, "Broken"), std::nullopt);
  EXPECT_EQ(registry.read_string(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                 "CurrentBuildNumber"),
            "22631");
}

TEST(RegistryTest, RunValuesAreAutostartEntries) {
  TempDir dir;
  Registry registry(dir / "registry", dir / "autostart");
  std::string command = quote_exec_argument("/opt/My Apps/$kivora\\bin") + " --autostart";
  ASSERT_TRUE(registry.write(RegistryRoot::CurrentUser, kRunKey, "kivora", command).ok());
  EXPECT_EQ(read_file(dir / "autostart/kivora.desktop"),
            "[Desktop Entry]\nType=Application\nName=kivora\n"
            "Exec=\"/opt/My Apps/\\\\$kivora\\\\\\\\bin\" --autostart\n"
            "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
  // The key in lower case must reach the autostart folder as well, so the Run key is recognised
  // without regard to case.
  EXPECT_EQ(
      registry.read_string(RegistryRoot::CurrentUser, "software\\microsoft\\windows\\currentversion\\run", "kivora"),
      command);
  // Run values live only as .desktop entries; no registry file appears for them.
  EXPECT_FALSE(std::filesystem::exists(dir / "registry"));

  // An Exec line can only be text, so a number is refused under the Run key although other keys
  // take it.
  EXPECT_FALSE(registry.write(RegistryRoot::CurrentUser, kRunKey, "kivora", 1u).ok());
  ASSERT_TRUE(registry.remove(RegistryRoot::CurrentUser, kRunKey, "kivora").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "autostart/kivora.desktop"));
  EXPECT_TRUE(registry.remove(RegistryRoot::CurrentUser, kRunKey, "kivora").ok());
  EXPECT_EQ(registry.read(RegistryRoot::CurrentUser, kRunKey, "kivora"), std::nullopt);

  // An entry the user switched off in the desktop's settings does not start anything.
  write_file(dir / "autostart/kivora.desktop", "[Desktop Entry]\nExec=kivora\nHidden=true\n");
  EXPECT_EQ(registry.read(RegistryRoot::CurrentUser, kRunKey, "kivora"), std::nullopt);
}

TEST(AutostartEntryTest, ExecArgumentsAreQuotedAndEscaped) {
  // Pairs of a raw argument and its quoted form. Quote, backtick, dollar and backslash each gain a
  // backslash; a percent sign is doubled because Exec lines use it to start field codes.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/kivora", "\"/usr/bin/kivora\""},
      {"/a b/k", "\"/a b/k\""},
      {"/q\"`$\\/k", "\"/q\\\"\\`\\$\\\\/k\""},
      {"/100%/k", "\"/100%%/k\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_exec_argument(argument), quoted);
}

}  // namespace
}  // namespace host::shell
