#include "src/desktop/platform/shell_open.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "base/log.h"
#include "host/shell/shell_open.h"
#include "src/core/deployment/deployment.h"
#include "src/core/paths/paths.h"

namespace kivora::platform {

namespace {

namespace fs = std::filesystem;

// "http://" or "https://" (any letter case), then a host, and no blanks or control bytes.
bool is_web_address(std::string_view text) {
  size_t colon = text.find("://");
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = text.substr(0, colon);
  if (!base::equal_ignoring_ascii_case(scheme, "http") && !base::equal_ignoring_ascii_case(scheme, "https")) {
    return false;
  }
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  std::string_view authority = text.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  return !host.empty() && host.front() != ':';
}

bool inside(const fs::path& path, const fs::path& folder) {
  auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return mismatch.first == folder.end();
}

// An existing folder that is, after following links, one of the program's folders or
// inside one of them.
bool is_program_folder(std::string_view text) {
  fs::path path(text);
  if (!path.is_absolute()) return false;
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error || !fs::is_directory(real, error)) return false;
  const paths::AppFolders& folders = paths::init();
  for (const fs::path& root : {folders.config_dir, folders.data_dir}) {
    fs::path real_root = fs::canonical(root, error);
    if (!error && inside(real, real_root)) return true;
  }
  return false;
}

}  // namespace

void shell_open(std::string_view target) {
  if (!is_web_address(target) && !is_program_folder(target)) {
    LOG_WARN("kivora::platform", "shell open: refused a target that is neither a web address nor a program folder");
    return;
  }
  // The cause never names the target, which may carry a password.
  if (auto opened = host::shell::open_with_desktop(target); !opened.ok()) {
    LOG_WARN("kivora::platform", "shell open: {}", opened.error().to_string());
  }
}

void open_log_folder() { shell_open(paths::logs_dir().string()); }

void open_website() { shell_open(deployment::site_url); }

void open_account_page() { shell_open(std::string(deployment::site_url) + "/account/"); }

}  // namespace kivora::platform
