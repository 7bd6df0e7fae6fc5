#include "host/shell/sleep_inhibitor.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include "host/shell/dbus_bus.h"
#include "host/shell/glib_error.h"

namespace host::shell {

base::Result<UniqueFd> inhibit_sleep(const std::string& who, const std::string& why) {
  GDBusConnection* connection = TRY(connect_to_bus(MessageBus::system));
  GError* error = nullptr;
  GUnixFDList* descriptors = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      connection, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "sleep", who.c_str(), why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &descriptors, nullptr, &error);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  if (!reply) return take_glib_error(error);
  int32_t index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  int fd = descriptors ? g_unix_fd_list_get(descriptors, index, &error) : -1;
  if (descriptors) g_object_unref(descriptors);
  if (fd < 0) return error ? take_glib_error(error) : base::Error("logind sent no inhibitor descriptor");
  return UniqueFd(fd);
}

}  // namespace host::shell
