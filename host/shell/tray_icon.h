#pragma once

// The program's icon in the desktop's system tray, and the popup menu it opens, on X11: the
// icon is a small window that the tray host embeds (the freedesktop system-tray protocol over
// XEmbed). The icon keeps its own X connection and event thread, so a busy UI thread never
// stalls the tray host; clicks and menu choices reach the caller through callbacks that run
// on that thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/shell/wallpaper_image.h"

namespace host::shell {

enum class TrayClick : uint8_t { left_up, right_up };

struct TrayMenuItem {
  std::string label{};
  uint32_t id = 0;  // what the menu reports when the item is chosen; never 0
  bool separator = false;
  bool enabled = true;
  bool checked = false;
};

// The menu's colours, after the desktop's light or dark look.
enum class MenuLook : uint8_t { light, dark };

class TrayIcon {
 public:
  struct Options {
    PixelBuffer image;  // RGBA, scaled to the size the tray host gives the icon
    std::string tooltip;
    std::function<void(TrayClick)> on_click;
  };

  // Docks the icon with the tray host that owns _NET_SYSTEM_TRAY_S{n} of the default screen.
  // When no tray host runs yet, the icon waits for one: a tray host that starts later, or
  // replaces this one, gets the icon docked.
  static base::Result<std::unique_ptr<TrayIcon>> create(Options options);

  // Undocks the icon and closes any open menu.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Opens the menu at the pointer, in the given look, closing one already open. `on_closed`
  // runs once with the chosen item's id, or 0 when the menu was dismissed (Escape, a click
  // outside).
  void show_menu(std::vector<TrayMenuItem> items, MenuLook look, std::function<void(uint32_t)> on_closed);

  // The icon's X window.
  uint32_t window() const;

  // Whether a tray host was found and asked to dock the icon.
  bool has_tray_host() const;

  class Impl;
  class Passkey {
    friend class TrayIcon;
    Passkey() = default;
  };
  TrayIcon(Passkey, std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::shell
