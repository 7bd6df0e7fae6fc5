/*
 * Shows and closes desktop notifications over D-Bus and passes the user's chosen actions back to a
 * callback. The public methods hand their work to the connection's GlibThread and read the result
 * from a local the lambda filled, so they rely on run returning only after the lambda has
 * finished. The first successful connection also subscribes to the action signal and asks whether
 * bodies are read as markup; later calls reuse all of this. The destructor takes the subscription
 * and the bus down on that same thread.
 */
#include "host/shell/desktop_notifications.h"

#include <gio/gio.h>

#include <string_view>

#include "base/xml_escape.h"
#include "host/shell/dbus_bus.h"
#include "host/shell/glib_error.h"
#include "host/shell/glib_thread.h"

namespace host::shell {

namespace {

// Serves as both the bus name and the interface name in the calls below.
constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";

// Whether the server reads markup in bodies, and so would read a feed title's "<b>" as bold.
bool reads_body_markup(GDBusConnection* connection) {
  GVariant* reply =
      g_dbus_connection_call_sync(connection, kServer, kServerPath, kServer, "GetCapabilities", nullptr,
                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
  // A server that cannot say is taken to read markup: escaped text then shows as it is.
  if (!reply) return true;
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  bool markup = false;
  const gchar* capability = nullptr;
  // The &s format lends a pointer into the reply, so the reply is released only after the loop.
  while (g_variant_iter_next(capabilities, "&s", &capability))
    markup = markup || std::string_view(capability) == "body-markup";
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  return markup;
}

}  // namespace

// Everything here but the callback is touched on the thread only.
struct DesktopNotifications::Connection {
  explicit Connection(ActionInvoked report) : on_action(std::move(report)) {}

  base::Result<GDBusConnection*> connected() {
    if (bus) return bus;
    // TRY leaves on failure with bus still null, so the next call tries again.
    bus = TRY(connect_to_bus(MessageBus::session));
    // By the well-known name: the bus delivers only what its current owner sends.
    subscription = g_dbus_connection_signal_subscribe(bus, kServer, kServer, "ActionInvoked", kServerPath, nullptr,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, on_action_invoked, this, nullptr);
    body_markup = reads_body_markup(bus);
    return bus;
  }

  base::Result<uint32_t> notify(const DesktopNotification& notification) {
    GDBusConnection* connection = TRY(connected());
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // The server expects one flat list of alternating keys and labels: the pair open and Open adds
    // two strings, in that order.
    for (const auto& [key, label] : notification.actions) {
      g_variant_builder_add(&actions, "s", key.c_str());
      g_variant_builder_add(&actions, "s", label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    if (!notification.desktop_entry.empty()) {
      g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(notification.desktop_entry.c_str()));
    }
    const std::string body = body_markup ? base::escape_xml(notification.body) : notification.body;
    GError* error = nullptr;
    // The empty string is the icon, and -1 leaves the time on screen to the server. g_variant_new
    // takes over the contents of both builders, so they need no clearing.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kServer, kServerPath, kServer, "Notify",
        g_variant_new("(susssasa{sv}i)", notification.app_name.c_str(), notification.replaces_id, "",
                      notification.summary.c_str(), body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
    if (!reply) return take_glib_error(error);
    uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
  }

  base::Result<void> close(uint32_t id) {
    GDBusConnection* connection = TRY(connected());
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, kServer, kServerPath, kServer, "CloseNotification",
                                                  g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  kBusCallTimeoutMs, nullptr, &error);
    if (!reply) return take_glib_error(error);
    g_variant_unref(reply);
    return {};
  }

  void disconnect() {
    // No bus was opened, so there is nothing to undo.
    if (!bus) return;
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_clear_object(&bus);
  }

  static void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant* parameters, gpointer self) {
    // A signal may carry other types, and g_variant_get needs a format that matches, so other
    // signatures are dropped here.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    uint32_t id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    // The key points into parameters, and the callback gets a string copied from it.
    static_cast<Connection*>(self)->on_action(id, key);
  }

  ActionInvoked on_action;
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  // True until a server has been asked, the same side that a failed question falls on.
  bool body_markup = true;
  // Last, so that it stops before what its handler uses goes away.
  GlibThread thread;
};

DesktopNotifications::DesktopNotifications(ActionInvoked on_action)
    : connection_(std::make_unique<Connection>(std::move(on_action))) {}

DesktopNotifications::~DesktopNotifications() {
  // The subscription was made on this thread, which also runs its handler, so undoing it here does
  // not cross a report in progress.
  connection_->thread.run([this] { connection_->disconnect(); });
}

base::Result<uint32_t> DesktopNotifications::notify(const DesktopNotification& notification) {
  base::Result<uint32_t> shown = uint32_t{0};
  connection_->thread.run([&] { shown = connection_->notify(notification); });
  return shown;
}

base::Result<void> DesktopNotifications::close(uint32_t id) {
  base::Result<void> closed;
  connection_->thread.run([&] { closed = connection_->close(id); });
  return closed;
}

}  // namespace host::shell
