#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace host::shell {

// What the user chose for applications' look, as the desktop portal reports it.
enum class ColorScheme : uint8_t { no_preference, dark, light };

// Red, green and blue from 0 to 1.
struct AccentColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  friend bool operator==(const AccentColor&, const AccentColor&) = default;
};

// The desktop's settings that applications follow, read from the desktop portal
// (org.freedesktop.portal.Settings on the session bus) at each call. Each fails when no
// portal answers or it does not know the key.
base::Result<ColorScheme> portal_color_scheme();
// None when the user chose no accent.
base::Result<std::optional<AccentColor>> portal_accent_color();
// A true-or-false key of another namespace, such as org.gnome.desktop.interface's
// "enable-animations".
base::Result<bool> portal_flag(const std::string& name_space, const std::string& key);

// Whether the user chose dark applications: the portal's color scheme; without a choice
// there, the registry store's AppsUseLightTheme being 0.
bool dark_appearance_chosen();

// Whether the desktop animates: the portal's "enable-animations", else GTK's own
// "gtk-enable-animations" in $XDG_CONFIG_HOME/gtk-3.0/settings.ini, else true.
bool animations_enabled();

// Reports each change of a portal setting (its namespace and key) on a thread of its own,
// from construction until it is dropped.
class DesktopSettingsWatch {
 public:
  using Callback = std::function<void(const std::string& name_space, const std::string& key)>;
  // Fails when the session bus cannot be reached.
  static base::Result<std::unique_ptr<DesktopSettingsWatch>> start(Callback callback);
  ~DesktopSettingsWatch();
  DesktopSettingsWatch(const DesktopSettingsWatch&) = delete;
  DesktopSettingsWatch& operator=(const DesktopSettingsWatch&) = delete;

  struct Subscription;

 private:
  explicit DesktopSettingsWatch(std::unique_ptr<Subscription> subscription);
  std::unique_ptr<Subscription> subscription_;
};

}  // namespace host::shell
