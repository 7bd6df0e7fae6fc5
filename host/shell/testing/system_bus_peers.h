#pragma once

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "host/shell/glib_thread.h"
#include "host/shell/testing/bus_peer.h"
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
      connection_ = connect_peer(address);
      if (!connection_) return;
      own_name(connection_, "org.freedesktop.login1");
      own_name(connection_, "net.hadess.PowerProfiles");
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
          "<node><interface name='net.hadess.PowerProfiles'>"
          "<property name='ActiveProfile' type='s' access='readwrite'/>"
          "</interface></node>",
          nullptr);
      static const GDBusInterfaceVTable vtable{nullptr, get_property, nullptr, {}};
      g_dbus_connection_register_object(connection_, "/net/hadess/PowerProfiles", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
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
      g_dbus_connection_emit_signal(
          connection_, nullptr, "/net/hadess/PowerProfiles", "org.freedesktop.DBus.Properties", "PropertiesChanged",
          g_variant_new("(sa{sv}as)", "net.hadess.PowerProfiles", &changed, &invalidated), nullptr);
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    });
  }

 private:
  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                                gpointer self) {
    return g_variant_new_string(static_cast<PowerServices*>(self)->profile_.c_str());
  }

  std::string profile_;
  GDBusConnection* connection_ = nullptr;
  GlibThread thread_;
};

// logind as far as inhibitor locks go: each Inhibit hands out the writing end of a pipe, so
// the test sees a lock released when every copy of that end is closed.
class RecordingLogind {
 public:
  struct Inhibitor {
    std::string what, who, why, mode;
    int read_end = -1;
  };

  explicit RecordingLogind(const std::string& address)
      : peer_(address, "org.freedesktop.login1", "/org/freedesktop/login1",
              "<node><interface name='org.freedesktop.login1.Manager'>"
              "<method name='Inhibit'><arg type='s'/><arg type='s'/><arg type='s'/><arg type='s'/>"
              "<arg type='h' direction='out'/></method>"
              "</interface></node>",
              [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* invocation) {
                return inhibit(parameters, invocation);
              }) {}
  ~RecordingLogind() {
    for (const Inhibitor& inhibitor : inhibitors_) close(inhibitor.read_end);
  }

  bool ready() const { return peer_.ready(); }
  std::vector<Inhibitor> inhibitors() {
    std::vector<Inhibitor> copy;
    peer_.inspect([&] { copy = inhibitors_; });
    return copy;
  }
  // Whether the lock at `index` is still held by someone.
  bool held(size_t index) {
    pollfd ended{inhibitors()[index].read_end, POLLIN, 0};
    return poll(&ended, 1, 0) == 0;
  }

 private:
  GVariant* inhibit(GVariant* parameters, GDBusMethodInvocation* invocation) {
    Inhibitor inhibitor;
    const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    inhibitor = {what, who, why, mode, -1};
    int ends[2];
    if (pipe(ends) != 0) return nullptr;
    inhibitor.read_end = ends[0];
    inhibitors_.push_back(inhibitor);
    GUnixFDList* list = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the writing end over
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), list);
    g_object_unref(list);
    return replied(invocation);
  }

  std::vector<Inhibitor> inhibitors_;
  BusPeer peer_;
};

}  // namespace host::shell::testing
