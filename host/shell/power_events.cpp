/*
 * Turns signals and property reads on the system bus into PowerEvent callbacks and a battery saver
 * answer. The public methods hand their work to the thread that Bus owns, where the connection is
 * opened on first need and kept beside the ids of the active subscriptions. A signal then goes
 * from the bus to a static handler, which checks the payload's type and calls the stored callback.
 * The destructor closes the connection on that same thread before Bus is destroyed.
 */
#include "host/shell/power_events.h"

#include <gio/gio.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/shell/dbus_bus.h"
#include "host/shell/glib_error.h"
#include "host/shell/glib_thread.h"

namespace host::shell {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kProfiles = "net.hadess.PowerProfiles";
constexpr const char* kProfilesPath = "/net/hadess/PowerProfiles";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

}  // namespace

// Everything here but the constructor's arguments is touched on the thread only.
struct PowerEvents::Bus {
  explicit Bus(Callback report) : callback(std::move(report)) {}

  // TRY returns before the assignment when connecting fails, so the pointer stays null and the
  // next call tries again.
  base::Result<GDBusConnection*> connected() {
    if (connection) return connection;
    connection = TRY(connect_to_bus(MessageBus::system));
    return connection;
  }

  base::Result<bool> battery_saver() {
    GDBusConnection* bus = TRY(connected());
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kProfiles, kProfilesPath, kProperties, "Get", g_variant_new("(ss)", kProfiles, "ActiveProfile"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
    if (!reply) return take_glib_error(error);
    GVariant* profile = nullptr;
    // Unpacking "(v)" yields a new reference to the inner value, so the reply can be released at
    // once while the profile needs its own unref.
    g_variant_get(reply, "(v)", &profile);
    g_variant_unref(reply);
    base::Result<bool> saver = base::Error("the active power profile is not a name");
    // The string belongs to the variant, so it is compared before the unref; a value of another
    // type leaves the error in place.
    if (g_variant_is_of_type(profile, G_VARIANT_TYPE_STRING))
      saver = is_power_saver(g_variant_get_string(profile, nullptr));
    g_variant_unref(profile);
    return saver;
  }

  // Subscribes, then waits for the bus to have taken the match rule, so that nothing sent
  // after this returns is missed.
  base::Result<Watch> subscribe(const char* sender, const char* interface, const char* member, const char* path,
                                const char* arg0, GDBusSignalCallback handler) {
    GDBusConnection* bus = TRY(connected());
    // GLib delivers signals in the thread-default main context of the subscribing thread, so this
    // has to run on the bus thread. The handler gets this object as a raw pointer, which must stay
    // valid until the unsubscribe.
    guint id = g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, arg0, G_DBUS_SIGNAL_FLAGS_NONE,
                                                  handler, this, nullptr);
    GError* error = nullptr;
    // The bus handles one connection's messages in order, so a reply to this harmless call proves
    // that the match rule sent before it is in place.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
    if (!reply) {
      // Without a Watch to return, the caller could never end this subscription, so it is undone
      // here.
      g_dbus_connection_signal_unsubscribe(bus, id);
      return take_glib_error(error);
    }
    g_variant_unref(reply);
    watches.push_back(id);
    return Watch{id};
  }

  void unsubscribe(Watch watch) {
    auto found = std::find(watches.begin(), watches.end(), watch.id);
    // An id that is unknown or already ended is ignored, which makes ending a watch twice
    // harmless.
    if (found == watches.end()) return;
    watches.erase(found);
    g_dbus_connection_signal_unsubscribe(connection, watch.id);
  }

  // Subscriptions go first, because unsubscribing needs the connection. Without a connection there
  // are none, and nothing is left to close.
  void close() {
    while (!watches.empty()) unsubscribe(Watch{watches.back()});
    if (!connection) return;
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_clear_object(&connection);
  }

  static bool is_power_saver(std::string_view profile) { return profile == "power-saver"; }

  static void on_prepare_for_sleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    // GLib writes a gboolean, which is an int and wider than bool, so the variable must have that
    // type.
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    static_cast<Bus*>(self)->callback(sleeping ? PowerEvent::suspending : PowerEvent::resumed);
  }

  static void on_profile_properties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                    GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    const gchar* profile = nullptr;
    // A change of other properties has no such entry and reports nothing. The "&s" format borrows
    // the string from the dictionary, so that is released after the callback.
    if (g_variant_lookup(changed, "ActiveProfile", "&s", &profile)) {
      static_cast<Bus*>(self)->callback(is_power_saver(profile) ? PowerEvent::battery_saver_on
                                                                : PowerEvent::battery_saver_off);
    }
    g_variant_unref(changed);
  }

  Callback callback;
  GDBusConnection* connection = nullptr;
  // Ids of confirmed subscriptions on the current connection.
  std::vector<guint> watches;
  // Last, so that it stops before what its handlers use goes away.
  GlibThread thread;
};

PowerEvents::PowerEvents(Callback callback) : bus_(std::make_unique<Bus>(std::move(callback))) {}

PowerEvents::~PowerEvents() {
  bus_->thread.run([this] { bus_->close(); });
}

base::Result<bool> PowerEvents::battery_saver() {
  base::Result<bool> saver = false;
  // The lambda writes to a local by reference, so it must have finished before this method
  // returns; the same holds for the watch methods below.
  bus_->thread.run([&] { saver = bus_->battery_saver(); });
  return saver;
}

base::Result<PowerEvents::Watch> PowerEvents::watch_sleep() {
  base::Result<Watch> watch = Watch{};
  bus_->thread.run([&] {
    watch =
        bus_->subscribe(kLogind, kLogindManager, "PrepareForSleep", kLogindPath, nullptr, Bus::on_prepare_for_sleep);
  });
  return watch;
}

base::Result<PowerEvents::Watch> PowerEvents::watch_battery_saver() {
  base::Result<Watch> watch = Watch{};
  bus_->thread.run([&] {
    // The first argument of PropertiesChanged names the interface whose properties changed, so
    // matching it keeps out changes of other interfaces on the same object.
    watch = bus_->subscribe(kProfiles, kProperties, "PropertiesChanged", kProfilesPath, kProfiles,
                            Bus::on_profile_properties);
  });
  return watch;
}

void PowerEvents::unwatch(Watch watch) {
  bus_->thread.run([&] { bus_->unsubscribe(watch); });
}

}  // namespace host::shell
