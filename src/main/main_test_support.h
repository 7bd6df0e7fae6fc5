#pragma once

// The user's folders of one test run: home, roaming and local data, and the runtime folder
// that holds the single-instance lock, all in a fresh temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/fresh_process.h"

namespace kivora::testing {

class UserFolders {
 public:
  UserFolders() { ::mkdir(runtime_dir().c_str(), 0700); }

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path config_file() const { return root() / "roaming" / "kivora" / "config.json"; }
  std::filesystem::path state_file() const { return root() / "local" / "kivora" / "data" / "state.json"; }
  std::filesystem::path log_file() const { return root() / "local" / "kivora" / "data" / "logs" / "kivora.log"; }
  std::filesystem::path runtime_dir() const { return root() / "run"; }

  // The environment variables that point the program at these folders.
  std::vector<std::string> environment() const {
    return {"HOME=" + (root() / "home").string(), "XDG_CONFIG_HOME=" + (root() / "roaming").string(),
            "XDG_DATA_HOME=" + (root() / "local").string(), "XDG_RUNTIME_DIR=" + runtime_dir().string(),
            // Nothing leaves the machine: the sign-in origin and the statistics go to a closed port.
            "KIVORA_SIGNIN_URL=http://127.0.0.1:9", "KIVORA_STATS_URL=http://127.0.0.1:9/stats"};
  }

  // A configuration whose service is a closed loopback port.
  void write_config(const std::string& extra_members = "") const {
    std::filesystem::create_directories(config_file().parent_path());
    base::testing::write_file(config_file(), R"({"site_url": "http://127.0.0.1:9")" + extra_members + "}");
  }
  void write_state(const std::string& bytes) const {
    std::filesystem::create_directories(state_file().parent_path());
    base::testing::write_file(state_file(), bytes);
  }

  // The log's lines without their time stamps: "INFO  kivora: quit".
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string text = base::testing::read_file(log_file());
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      lines.push_back(line.size() > 24 ? line.substr(24) : line);
      start = end + 1;
    }
    return lines;
  }

 private:
  base::testing::TempDir root_;
};

// The index of the first line that begins with `prefix`, or -1.
inline int line_index(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Runs `check` in a child forked from the test, so that it sees the test's folders, and
// expects it to return no problem; the child's process-wide settings (the data folders, the
// logger) never reach the test. What it returns is the problem, shown on failure.
inline void expect_in_child(const std::function<std::string()>& check) {
  host::shell::testing::expect_in_child_process("fast", check);
}

}  // namespace kivora::testing
