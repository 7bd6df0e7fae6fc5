/*
 * Opens private connections to a message bus and asks a bus whether a name is taken.
 * connect_to_bus looks up the address first and then connects to it, handing the GLib error on
 * when either step fails.
 */
#include "host/shell/dbus_bus.h"

#include <gio/gio.h>

#include "host/shell/glib_error.h"

namespace host::shell {

base::Result<GDBusConnection*> connect_to_bus(MessageBus bus) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(bus == MessageBus::session ? G_BUS_TYPE_SESSION : G_BUS_TYPE_SYSTEM,
                                                   nullptr, &error);
  if (!address) return take_glib_error(error);
  // The second flag makes GIO say Hello to the bus, without which the bus gives no unique name and
  // routes no calls.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!connection) return take_glib_error(error);
  return connection;
}

bool bus_name_has_owner(GDBusConnection* connection, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
  // A failed or timed-out call counts as no owner.
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace host::shell
