#include "src/desktop/platform/shell_open.h"

#include <filesystem>
#include <string>

#include "base/log.h"
#include "host/shell/shell_open.h"
#include "src/core/deployment/deployment.h"
#include "src/core/paths/paths.h"

namespace kivora::platform {

namespace {

namespace fs = std::filesystem;

// One of the program's folders, or inside one.
bool is_program_folder(std::string_view text) {
  const paths::AppFolders& folders = paths::init();
  const fs::path roots[] = {folders.config_dir, folders.data_dir};
  return host::shell::is_inside_folders(text, roots, host::shell::PathKind::folder);
}

}  // namespace

void shell_open(std::string_view target) {
  if (!host::shell::is_web_address(target) && !is_program_folder(target)) {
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
