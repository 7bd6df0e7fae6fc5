#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "host/shell/glib_thread.h"
#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/scoped_env.h"

namespace host::shell::testing {

// A message bus of the test's own that stands in for the system bus of this process while
// the object lives.
class PrivateSystemBus {
 public:
  PrivateSystemBus() : daemon_("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address"}) {
    const std::string& printed = daemon_.read_until("\n");
    address_ = printed.substr(0, printed.find('\n'));
    env_.emplace("DBUS_SYSTEM_BUS_ADDRESS", address_);
  }

  const std::string& address() const { return address_; }

 private:
  PipedChild daemon_;
  std::string address_;
  std::optional<ScopedEnv> env_;
};

// logind and the power profiles daemon on a bus, as far as the power events go: the test
// announces sleep and changes the active profile.
class PowerServices {
 public:
  PowerServices(const std::string& address, std::string profile) : profile_(std::move(profile)) {
    thread_.run([&] {
      connection_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      if (!connection_) return;
      own("org.freedesktop.login1");
      own("net.hadess.PowerProfiles");
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
          "<node><interface name='net.hadess.PowerProfiles'>"
          "<property name='ActiveProfile' type='s' access='readwrite'/>"
          "</interface></node>",
          nullptr);
      static const GDBusInterfaceVTable vtable{nullptr, get_property, nullptr, {}};
      g_dbus_connection_register_object(connection_, "/net/hadess/PowerProfiles", node->interfaces[0], &vtable,
                                        this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
    });
  }
  PowerServices(const PowerServices&) = delete;
  PowerServices& operator=(const PowerServices&) = delete;
  ~PowerServices() {
    thread_.run([&] {
      if (!connection_) return;
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_clear_object(&connection_);
    });
  }

  bool ready() const { return connection_ != nullptr; }

  void prepare_for_sleep(bool sleeping) {
    thread_.run([&] {
      g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                    "PrepareForSleep", g_variant_new("(b)", sleeping), nullptr);
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    });
  }

  void set_profile(const std::string& profile) {
    thread_.run([&] {
      profile_ = profile;
      GVariantBuilder changed;
      g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&changed, "{sv}", "ActiveProfile", g_variant_new_string(profile.c_str()));
      GVariantBuilder invalidated;
      g_variant_builder_init(&invalidated, G_VARIANT_TYPE("as"));
      g_dbus_connection_emit_signal(connection_, nullptr, "/net/hadess/PowerProfiles",
                                    "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                    g_variant_new("(sa{sv}as)", "net.hadess.PowerProfiles", &changed, &invalidated),
                                    nullptr);
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    });
  }

 private:
  void own(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }

  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GError**, gpointer self) {
    return g_variant_new_string(static_cast<PowerServices*>(self)->profile_.c_str());
  }

  std::string profile_;
  GDBusConnection* connection_ = nullptr;
  GlibThread thread_;
};

}  // namespace host::shell::testing
