#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace host::shell::testing {

// Sets or clears one environment variable for the life of the object, then puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points the user's home, roaming and local folders at "home", "roaming" and "local" in
// `root`, for a test process that never puts them back.
inline void set_user_folders(const std::filesystem::path& root) {
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "roaming").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "local").c_str(), 1);
}

}  // namespace host::shell::testing
