#include "src/desktop/platform/autostart.h"

#include "base/ascii.h"
#include "base/log.h"
#include "host/shell/autostart_entry.h"
#include "host/shell/executable_path.h"
#include "host/shell/registry.h"
#include "src/desktop/platform/registry.h"

namespace kivora::platform {

namespace {

constexpr std::string_view kValueName = "kivora";

}  // namespace

base::Result<std::string> autostart_command() {
  std::filesystem::path executable = TRY(host::shell::executable_path());
  return host::shell::quote_exec_argument(executable.string()) + " --autostart";
}

base::Result<void> autostart_set(bool enable) {
  auto registry = host::shell::Registry::for_current_user();
  if (!registry) return base::Error("no home directory").context("registry");
  if (!enable) return registry->remove(RegistryRoot::CurrentUser, host::shell::kRunKey, kValueName).context("registry");
  std::string command = TRY(autostart_command());
  return registry->write(RegistryRoot::CurrentUser, host::shell::kRunKey, kValueName, command).context("registry");
}

bool autostart_enabled() {
  auto stored = read_registry_string(RegistryRoot::CurrentUser, host::shell::kRunKey, kValueName);
  if (!stored) return false;
  auto expected = autostart_command();
  return expected.ok() && base::equal_ignoring_ascii_case(*stored, *expected);
}

void uninstall_hook(std::string_view) {
  if (auto removed = autostart_set(false); !removed) {
    LOG_ERROR("kivora::update", "autostart: {}", removed.error().to_string());
  }
}

}  // namespace kivora::platform
