#pragma once

// The settings window's frame: the title bar, the rail of the six pages with the pill that
// slides to the selected one, and the main area that holds the selected page.

#include "framework/color/color.h"
#include "src/ui/settings/settings_page.h"

namespace brix {
class AnyElement;
class Div;
class Window;
template <class T>
class Context;
}  // namespace brix

namespace kivora::ui::settings {

class SettingsView;

// What every rail entry of one render draws with.
struct NavEntryContext {
  SettingsPage page = SettingsPage::Designers;
  uint8_t language = 0;
  bool narrow = false;
  brix::Hsla text;
  brix::Hsla selection_bg;
  brix::Hsla pressed_bg;
  brix::Hsla accent;
};

// The whole window content, rebuilt on every render of the view.
brix::Div settings_view_render(SettingsView& view, brix::Window& window, brix::Context<SettingsView>& cx);

// One rail entry: a click shows its page.
brix::Div settings_nav_rail(const NavEntryContext& nav, SettingsPage page, brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings
