#include "host/shell/shell_open.h"

#include <gio/gio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "base/ascii.h"
#include "host/shell/dbus_bus.h"
#include "host/shell/glib_error.h"
#include "host/shell/known_folders.h"
#include "host/shell/spawn_program.h"

namespace host::shell {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileManager = "org.freedesktop.FileManager1";

bool inside(const fs::path& path, const fs::path& folder) {
  auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return mismatch.first == folder.end();
}

base::Result<void> show_items(const fs::path& path) {
  GDBusConnection* connection = TRY(connect_to_bus(MessageBus::session));
  base::Result<void> shown = base::Error("no file manager on the session bus");
  if (bus_name_has_owner(connection, kFileManager)) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    const gchar* uris[] = {uri, nullptr};
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, kFileManager, "/org/freedesktop/FileManager1",
                                                  kFileManager, "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
    g_free(uri);
    if (reply) {
      g_variant_unref(reply);
      shown = {};
    } else {
      shown = take_glib_error(error);
    }
  }
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return shown;
}

}  // namespace

base::Result<void> open_with_desktop(std::string_view target) {
  // The opener would read a leading "-" as one of its options.
  if (target.starts_with('-')) return base::Error("refused to open a target that starts with \"-\"");
  const pid_t pid = TRY(spawn_program("xdg-open", {std::string(target)}, {.search_path = true}));
  // Collects the opener's exit so that it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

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
  std::string_view host =
      authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  return !host.empty() && host.front() != ':';
}

bool is_inside_folders(std::string_view text, std::span<const fs::path> folders, PathKind kind) {
  fs::path path(text);
  if (!path.is_absolute()) return false;
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return false;
  if (kind == PathKind::folder && !fs::is_directory(real, error)) return false;
  for (const fs::path& root : folders) {
    fs::path real_root = fs::canonical(root, error);
    if (!error && inside(real, real_root)) return true;
  }
  return false;
}

std::vector<fs::path> program_folders() {
  std::vector<fs::path> folders;
  for (KnownFolder folder : {KnownFolder::RoamingAppData, KnownFolder::LocalAppData}) {
    if (std::optional<fs::path> base = known_folder(folder)) folders.push_back(*base / "kivora");
  }
  return folders;
}

base::Result<void> show_in_file_manager(const fs::path& path) {
  if (show_items(path).ok()) return {};
  return open_with_desktop(path.parent_path().string());
}

}  // namespace host::shell
