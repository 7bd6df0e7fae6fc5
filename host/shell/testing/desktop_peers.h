#pragma once

#include <gio/gio.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/shell/testing/bus_peer.h"

namespace host::shell::testing {

// A notification server that records what it is asked, and lets the test play the user.
class RecordingNotificationServer {
 public:
  struct Shown {
    uint32_t id = 0;
    std::string app_name;
    uint32_t replaces_id = 0;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;  // keys and labels, alternating
    std::string desktop_entry;
    bool suppress_sound = false;
  };

  explicit RecordingNotificationServer(const std::string& address, std::vector<std::string> capabilities = {"actions"})
      : capabilities_(std::move(capabilities)),
        peer_(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
              "<node><interface name='org.freedesktop.Notifications'>"
              "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
              "<method name='Notify'><arg type='s'/><arg type='u'/><arg type='s'/><arg type='s'/><arg type='s'/>"
              "<arg type='as'/><arg type='a{sv}'/><arg type='i'/><arg type='u' direction='out'/></method>"
              "<method name='CloseNotification'><arg type='u'/></method>"
              "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
              "</interface></node>",
              [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation*) {
                return answer(method, parameters);
              }) {}

  bool ready() const { return peer_.ready(); }

  std::vector<Shown> shown() {
    std::vector<Shown> copy;
    peer_.inspect([&] { copy = shown_; });
    return copy;
  }
  std::vector<uint32_t> closed() {
    std::vector<uint32_t> copy;
    peer_.inspect([&] { copy = closed_; });
    return copy;
  }
  void invoke_action(uint32_t id, const std::string& key) {
    peer_.emit("ActionInvoked", g_variant_new("(us)", id, key.c_str()));
  }

 private:
  GVariant* answer(const std::string& method, GVariant* parameters) {
    if (method == "GetCapabilities") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const std::string& capability : capabilities_) g_variant_builder_add(&list, "s", capability.c_str());
      return g_variant_new("(as)", &list);
    }
    if (method == "CloseNotification") {
      uint32_t id = 0;
      g_variant_get(parameters, "(u)", &id);
      closed_.push_back(id);
      return nullptr;
    }
    Shown shown;
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    int32_t timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &shown.replaces_id, &icon, &summary, &body, &actions,
                  &hints, &timeout);
    shown.app_name = app;
    shown.summary = summary;
    shown.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
    g_variant_iter_free(actions);
    const gchar* entry = nullptr;
    if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) shown.desktop_entry = entry;
    gboolean silent = FALSE;
    if (g_variant_lookup(hints, "suppress-sound", "b", &silent)) shown.suppress_sound = silent;
    g_variant_unref(hints);
    shown.id = shown.replaces_id ? shown.replaces_id : ++last_id_;
    shown_.push_back(shown);
    return g_variant_new("(u)", shown.id);
  }

  std::vector<std::string> capabilities_;
  std::vector<Shown> shown_;
  std::vector<uint32_t> closed_;
  uint32_t last_id_ = 0;
  BusPeer peer_;
};

// The desktop portal's Settings: answers the values it is given, and fails for any other key
// as a portal does.
class DesktopPortalSettings {
 public:
  // Keys are "namespace key"; the values are taken over.
  DesktopPortalSettings(const std::string& address, std::map<std::string, GVariant*> values)
      : values_(std::move(values)),
        peer_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
              "<node><interface name='org.freedesktop.portal.Settings'>"
              "<method name='Read'><arg type='s'/><arg type='s'/><arg type='v' direction='out'/></method>"
              "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
              "</interface></node>",
              [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* invocation) {
                return read(parameters, invocation);
              }) {
    for (auto& [key, value] : values_) g_variant_ref_sink(value);
  }
  ~DesktopPortalSettings() {
    for (auto& [key, value] : values_) g_variant_unref(value);
  }

  bool ready() const { return peer_.ready(); }

  void announce_change(const std::string& name_space, const std::string& key, GVariant* value) {
    peer_.emit("SettingChanged", g_variant_new("(ssv)", name_space.c_str(), key.c_str(), value));
  }
  // Gives the setting a new value (taken over), then announces it.
  void change(const std::string& name_space, const std::string& key, GVariant* value) {
    g_variant_ref_sink(value);
    peer_.inspect([&] {
      GVariant*& slot = values_[name_space + " " + key];
      if (slot) g_variant_unref(slot);
      slot = g_variant_ref(value);
    });
    announce_change(name_space, key, value);
    g_variant_unref(value);
  }

 private:
  GVariant* read(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const gchar *name_space = nullptr, *key = nullptr;
    g_variant_get(parameters, "(&s&s)", &name_space, &key);
    auto found = values_.find(std::string(name_space) + " " + key);
    if (found == values_.end()) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      return replied(invocation);
    }
    // As the portal's Read answers: the value in one more variant.
    return g_variant_new("(v)", g_variant_new_variant(found->second));
  }

  std::map<std::string, GVariant*> values_;
  BusPeer peer_;
};

// A file manager that records the items it is asked to show.
class RecordingFileManager {
 public:
  explicit RecordingFileManager(const std::string& address)
      : peer_(address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
              "<node><interface name='org.freedesktop.FileManager1'>"
              "<method name='ShowItems'><arg type='as'/><arg type='s'/></method>"
              "</interface></node>",
              [this](const std::string&, GVariant* parameters, GDBusMethodInvocation*) {
                GVariantIter* uris = nullptr;
                const gchar* startup = nullptr;
                g_variant_get(parameters, "(as&s)", &uris, &startup);
                const gchar* uri = nullptr;
                while (g_variant_iter_next(uris, "&s", &uri)) shown_.emplace_back(uri);
                g_variant_iter_free(uris);
                return static_cast<GVariant*>(nullptr);
              }) {}

  bool ready() const { return peer_.ready(); }
  std::vector<std::string> shown() {
    std::vector<std::string> copy;
    peer_.inspect([&] { copy = shown_; });
    return copy;
  }

 private:
  std::vector<std::string> shown_;
  BusPeer peer_;
};

}  // namespace host::shell::testing
