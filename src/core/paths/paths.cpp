#include "src/core/paths/paths.h"

#include "base/panic.h"
#include "host/shell/atomic_file.h"
#include "host/shell/known_folders.h"

namespace kivora::paths {

namespace {

AppFolders resolve() {
  using host::shell::KnownFolder;
  auto profile = host::shell::known_folder(KnownFolder::Profile);
  auto roaming = host::shell::known_folder(KnownFolder::RoamingAppData);
  auto local = host::shell::known_folder(KnownFolder::LocalAppData);
  // The profile folder only proves there is a user to keep files for.
  if (!profile || !roaming || !local) base::fatal("no home directory");
  return AppFolders{*roaming / "kivora", *local / "kivora" / "data"};
}

}  // namespace

const AppFolders& init() {
  static const AppFolders folders = resolve();
  return folders;
}

std::filesystem::path config_file() { return init().config_dir / "config.json"; }
std::filesystem::path state_file() { return init().data_dir / "state.json"; }
std::filesystem::path logs_dir() { return init().data_dir / "logs"; }
std::filesystem::path cache_dir() { return init().data_dir / "cache"; }

base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return host::shell::write_file_atomic(path, bytes);
}

}  // namespace kivora::paths
