#pragma once

#include <gio/gio.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/shell/glib_thread.h"
#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/scoped_env.h"

namespace host::shell::testing {

// A connection of a test's peer to the bus at `address`; null when it cannot be made.
inline GDBusConnection* connect_peer(const std::string& address) {
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// Makes the connection the owner of `name`, taking it from an earlier owner.
inline void own_name(GDBusConnection* connection, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

// A message bus of the test's own that stands in for the session bus of this process while
// the object lives, so that tests running side by side each own the well-known names. It
// starts no services on demand: a name has an owner only when a test made one.
class PrivateSessionBus {
 public:
  PrivateSessionBus()
      : config_(write_config()),
        daemon_("/usr/bin/dbus-daemon", {"--config-file=" + config_.string(), "--nofork", "--print-address"}) {
    const std::string& printed = daemon_.read_until("\n");
    address_ = printed.substr(0, printed.find('\n'));
    env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
  }

  ~PrivateSessionBus() { std::filesystem::remove(config_); }

  const std::string& address() const { return address_; }

 private:
  static std::filesystem::path write_config() {
    char name[] = "/tmp/kivora-bus-XXXXXX";
    int fd = mkstemp(name);
    const std::string config =
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
        "<policy context='default'><allow send_destination='*' eavesdrop='true'/><allow eavesdrop='true'/>"
        "<allow own='*'/></policy></busconfig>";
    if (fd >= 0) {
      (void)!write(fd, config.data(), config.size());
      close(fd);
    }
    return name;
  }

  std::filesystem::path config_;
  PipedChild daemon_;
  std::string address_;
  std::optional<ScopedEnv> env_;
};

// A service on a bus, served on a thread of its own: it owns `name` and answers the methods
// of the interface described by `xml` at `path` through `on_call`, which returns the reply
// (or null for an empty one) and runs on that thread.
class BusPeer {
 public:
  using MethodCall =
      std::function<GVariant*(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation)>;

  BusPeer(const std::string& address, const std::string& name, const std::string& path, const std::string& xml,
          MethodCall on_call)
      : path_(path), on_call_(std::move(on_call)) {
    thread_.run([&] {
      connection_ = connect_peer(address);
      if (!connection_) return;
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
      interface_ = g_strdup(node->interfaces[0]->name);
      static const GDBusInterfaceVTable vtable{method_call, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection_, path.c_str(), node->interfaces[0], &vtable, this, nullptr,
                                        nullptr);
      g_dbus_node_info_unref(node);
      own_name(connection_, name);
    });
  }
  BusPeer(const BusPeer&) = delete;
  BusPeer& operator=(const BusPeer&) = delete;
  ~BusPeer() {
    thread_.run([&] {
      if (!connection_) return;
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_clear_object(&connection_);
    });
    g_free(interface_);
  }

  bool ready() const { return connection_ != nullptr; }

  // Sends a signal of the interface from the object.
  void emit(const std::string& member, GVariant* parameters) { emit_on(path_, interface_, member, parameters); }
  // Sends a signal from another object of the peer's, of another interface.
  void emit_on(const std::string& path, const std::string& interface, const std::string& member, GVariant* parameters) {
    thread_.run([&] {
      g_dbus_connection_emit_signal(connection_, nullptr, path.c_str(), interface.c_str(), member.c_str(), parameters,
                                    nullptr);
      g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    });
  }

  // Runs `work` on the peer's thread, where its handler runs: what the handler records is
  // read there.
  void inspect(const std::function<void()>& work) { thread_.run(work); }

 private:
  static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    GVariant* reply = static_cast<BusPeer*>(self)->on_call_(method, parameters, invocation);
    // A handler that answered with an error or a descriptor list has replied itself.
    if (reply == reinterpret_cast<GVariant*>(invocation)) return;
    g_dbus_method_invocation_return_value(invocation, reply);
  }

  std::string path_;
  MethodCall on_call_;
  GDBusConnection* connection_ = nullptr;
  gchar* interface_ = nullptr;
  GlibThread thread_;
};

// What a handler returns after it replied to the invocation itself.
inline GVariant* replied(GDBusMethodInvocation* invocation) { return reinterpret_cast<GVariant*>(invocation); }

}  // namespace host::shell::testing
