/*
 * Reads appearance settings from the desktop portal and watches them for changes. The portal
 * readers go through read_setting, which opens a bus connection for one call and returns the bare
 * value; they then check the value's type before using it. dark_appearance_chosen and
 * animations_enabled fall back to the registry store and GTK's settings file when the portal gives
 * no usable answer. The watch instead keeps one connection, which is opened, subscribed and closed
 * on its own GlibThread.
 */
#include "host/shell/desktop_settings.h"

#include <gio/gio.h>

#include <fstream>
#include <string_view>

#include "host/shell/dbus_bus.h"
#include "host/shell/glib_error.h"
#include "host/shell/glib_thread.h"
#include "host/shell/known_folders.h"
#include "host/shell/registry.h"

namespace host::shell {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
// A settings namespace passed as an argument to Read, not part of the D-Bus address as the three
// above are.
constexpr const char* kAppearance = "org.freedesktop.appearance";

// The value of one setting; the caller owns it. "Read" is the method every portal version
// has; it wraps the value in one variant more than "ReadOne" does.
base::Result<GVariant*> read_setting(const std::string& name_space, const std::string& key) {
  GDBusConnection* connection = TRY(connect_to_bus(MessageBus::session));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kPortal, kPortalPath, kSettings, "Read", g_variant_new("(ss)", name_space.c_str(), key.c_str()),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
  // The connection served this one call and is closed before the reply is checked, so the failure
  // path releases it too.
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  if (!reply) return take_glib_error(error);
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  // Peels every layer: a Read reply for uint32 1 arrives here as a variant holding 1 and takes one
  // turn, while a ReadOne reply would take none.
  while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  return value;
}

// Drops the value when the result goes out of scope.
struct OwnedVariant {
  // Must not be null; the users below build it only after TRY has let a value through.
  GVariant* value;
  ~OwnedVariant() { g_variant_unref(value); }
};

std::optional<bool> parse_ini_flag(std::string_view text) {
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  // Both ends are inclusive: two spaces, ab and a carriage return give start 2 and end 3, so 2
  // characters are kept.
  return text.substr(start, end - start + 1);
}

// GTK's own setting, for desktops without a portal.
std::optional<bool> gtk_enable_animations() {
  std::optional<std::filesystem::path> config = known_folder(KnownFolder::RoamingAppData);
  if (!config) return std::nullopt;
  std::ifstream in(*config / "gtk-3.0" / "settings.ini");
  bool in_settings = false;
  for (std::string line; std::getline(in, line);) {
    std::string_view text = trimmed(line);
    if (text.starts_with('[')) {
      in_settings = text == "[Settings]";
      continue;
    }
    size_t equals = text.find('=');
    if (!in_settings || equals == std::string_view::npos) continue;
    // The first match decides, and a value that parse_ini_flag does not know ends the search
    // without an answer.
    if (trimmed(text.substr(0, equals)) == "gtk-enable-animations")
      return parse_ini_flag(trimmed(text.substr(equals + 1)));
  }
  return std::nullopt;
}

}  // namespace

base::Result<ColorScheme> portal_color_scheme() {
  OwnedVariant value{TRY(read_setting(kAppearance, "color-scheme"))};
  if (!g_variant_is_of_type(value.value, G_VARIANT_TYPE_UINT32)) return base::Error("the color scheme is not a number");
  switch (g_variant_get_uint32(value.value)) {
    case 1:
      return ColorScheme::dark;
    case 2:
      return ColorScheme::light;
    // Covers 0 and numbers this code does not know.
    default:
      return ColorScheme::no_preference;
  }
}

base::Result<std::optional<AccentColor>> portal_accent_color() {
  OwnedVariant value{TRY(read_setting(kAppearance, "accent-color"))};
  if (!g_variant_is_of_type(value.value, G_VARIANT_TYPE("(ddd)"))) return base::Error("the accent is not a colour");
  AccentColor colour;
  g_variant_get(value.value, "(ddd)", &colour.red, &colour.green, &colour.blue);
  // The portal marks "no accent chosen" with components outside 0 to 1.
  for (double component : {colour.red, colour.green, colour.blue}) {
    // Written as a negation so that NaN, for which both comparisons are false, also counts as no
    // accent.
    if (!(component >= 0 && component <= 1)) return std::optional<AccentColor>();
  }
  return std::optional<AccentColor>(colour);
}

base::Result<bool> portal_flag(const std::string& name_space, const std::string& key) {
  OwnedVariant value{TRY(read_setting(name_space, key))};
  if (!g_variant_is_of_type(value.value, G_VARIANT_TYPE_BOOLEAN)) return base::Error(key + " is not true or false");
  return static_cast<bool>(g_variant_get_boolean(value.value));
}

bool dark_appearance_chosen() {
  // A failed read and no_preference both fall through to the registry; an explicit light returns
  // false here.
  if (base::Result<ColorScheme> scheme = portal_color_scheme(); scheme.ok() && *scheme != ColorScheme::no_preference) {
    return *scheme == ColorScheme::dark;
  }
  std::optional<Registry> registry = Registry::for_current_user();
  if (!registry) return false;
  std::optional<uint32_t> light =
      registry->read_dword(RegistryRoot::CurrentUser,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "AppsUseLightTheme");
  // An absent value compares unequal to 0, so only a stored 0 means dark.
  return light == 0u;
}

bool animations_enabled() {
  // A portal answer of false is final; only a failed read moves on to GTK's file.
  if (base::Result<bool> portal = portal_flag("org.gnome.desktop.interface", "enable-animations"); portal.ok()) {
    return *portal;
  }
  return gtk_enable_animations().value_or(true);
}

struct DesktopSettingsWatch::Subscription {
  explicit Subscription(Callback report) : callback(std::move(report)) {}

  static void on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    // The null skips the new value, and the &s strings are borrowed from parameters for the length
    // of the call.
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, nullptr);
    static_cast<Subscription*>(self)->callback(name_space, key);
  }

  Callback callback;
  GDBusConnection* connection = nullptr;
  guint id = 0;
  // Last, so that it stops before what its handler uses goes away.
  GlibThread thread;
};

base::Result<std::unique_ptr<DesktopSettingsWatch>> DesktopSettingsWatch::start(Callback callback) {
  auto subscription = std::make_unique<Subscription>(std::move(callback));
  base::Result<void> subscribed;
  // Points at the heap object, which stays put when the unique_ptr is moved into the watch, so the
  // handler's pointer remains good.
  Subscription* raw = subscription.get();
  raw->thread.run([&] {
    base::Result<GDBusConnection*> connection = connect_to_bus(MessageBus::session);
    if (!connection.ok()) {
      subscribed = std::move(connection).error();
      return;
    }
    raw->connection = *connection;
    raw->id =
        g_dbus_connection_signal_subscribe(raw->connection, kPortal, kSettings, "SettingChanged", kPortalPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, Subscription::on_changed, raw, nullptr);
    // A round trip, so that the bus has the match rule before this returns.
    bus_name_has_owner(raw->connection, kPortal);
  });
  // No watch object exists on this path, so its destructor can count on an open connection.
  if (!subscribed.ok()) return std::move(subscribed).error();
  return std::unique_ptr<DesktopSettingsWatch>(new DesktopSettingsWatch(std::move(subscription)));
}

DesktopSettingsWatch::DesktopSettingsWatch(std::unique_ptr<Subscription> subscription)
    : subscription_(std::move(subscription)) {}

DesktopSettingsWatch::~DesktopSettingsWatch() {
  Subscription* raw = subscription_.get();
  // Unsubscribes before closing, on the thread that made the subscription; the thread itself goes
  // later, when the Subscription's members are destroyed.
  raw->thread.run([raw] {
    g_dbus_connection_signal_unsubscribe(raw->connection, raw->id);
    g_dbus_connection_close_sync(raw->connection, nullptr, nullptr);
    g_clear_object(&raw->connection);
  });
}

}  // namespace host::shell
