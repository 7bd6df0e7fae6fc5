#pragma once

// What every page builder of the settings window is handed by the frame's render: the view,
// the view data copied for this render, the width the pages lay out in and their side padding
// (computed from the rail's target width, not its animated one), the palette, the window and
// the view's context.

namespace brix {
class Window;
template <class T>
class Context;
}  // namespace brix

namespace kivora::app {
struct UiSnapshot;
struct DesignerCard;
}  // namespace kivora::app

namespace kivora::ui {
struct ThemeColors;
}  // namespace kivora::ui

namespace kivora::ui::settings {

class SettingsView;

struct PageContext {
  SettingsView& view;
  const app::UiSnapshot& snapshot;
  float content_width;
  float side_padding;
  const ThemeColors& colors;
  brix::Window& window;
  brix::Context<SettingsView>& cx;
};

}  // namespace kivora::ui::settings
