#include "src/desktop/platform/shell_open.h"

#include <sys/stat.h>

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/eventually.h"
#include "host/shell/testing/fresh_process.h"
#include "host/shell/testing/recording_logger.h"
#include "host/shell/testing/scoped_env.h"
#include "src/core/deployment/deployment.h"
#include "src/core/paths/paths.h"

namespace kivora::platform {
namespace {

namespace fs = std::filesystem;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

// Puts a stand-in "xdg-open" first on PATH that appends its one argument to a file.
fs::path install_recording_opener(const fs::path& folder) {
  fs::path record = folder / "opened";
  write_file(folder / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + record.string() + "\"\n");
  ::chmod((folder / "xdg-open").c_str(), 0755);
  ::setenv("PATH", (folder.string() + ":" + std::getenv("PATH")).c_str(), 1);
  return record;
}

// Waits until the record holds `count` lines and returns them.
std::vector<std::string> opened(const fs::path& record, size_t count) {
  std::vector<std::string> lines;
  host::shell::testing::eventually([&] {
    lines.clear();
    std::istringstream in(read_file(record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() >= count;
  });
  return lines;
}

TEST(ShellOpenTest, OpensWebAddressesAndTheProgramsFoldersOnly) {
  host::shell::testing::expect_in_fresh_process([]() -> std::string {
    TempDir root;
    host::shell::testing::set_user_folders(root.path());
    fs::path record = install_recording_opener(root.path());
    fs::create_directories(paths::logs_dir());
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", paths::init().data_dir / "escape");

    const char* refused[] = {
        "httpx://example.test/",  "http-evil.exe", "file:///etc/passwd",
        "javascript:alert(1)",    "http://",       "https:///path",
        "https://exa mple.test/", "--help",        "/etc",
        "relative/logs",
    };
    for (const char* target : refused) shell_open(target);
    shell_open((paths::init().data_dir / "escape").string());
    shell_open((paths::init().data_dir / "missing").string());
    shell_open(paths::config_file().string());  // a file, not a folder

    shell_open("HTTPS://Example.test/a?b=1#c");
    std::vector<std::string> lines = opened(record, 1);
    if (lines != std::vector<std::string>{"HTTPS://Example.test/a?b=1#c"}) {
      return "after the refused targets: " + read_file(record);
    }
    open_log_folder();
    open_account_page();
    lines = opened(record, 3);
    if (lines.size() != 3) return "opened: " + read_file(record);
    // The two may finish in either order.
    std::sort(lines.begin() + 1, lines.end());
    if (lines[1] != paths::logs_dir().string()) return "log folder: " + read_file(record);
    if (lines[2] != std::string(deployment::site_url) + "/account/") return "account: " + lines[2];
    return "";
  });
}

TEST(ShellOpenTest, AnOpenerThatCannotStartIsLogged) {
  host::shell::testing::expect_in_fresh_process([]() -> std::string {
    TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    auto& logger = host::shell::testing::RecordingLogger::installed();
    shell_open("https://user:secret@example.test/");
    const std::vector<std::string> lines = logger.take_lines();
    const std::vector<std::string> expected = {
        "WARN kivora::platform: shell open: start xdg-open: No such file or directory (os error 2)"};
    if (lines != expected) return lines.empty() ? "nothing logged" : lines.front();
    return "";
  });
}

}  // namespace
}  // namespace kivora::platform
