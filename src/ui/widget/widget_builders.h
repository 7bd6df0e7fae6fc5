#pragma once

// The three pieces the widget's render is built from: a text line with a soft shadow that
// keeps white text legible over any wallpaper, a frosted panel backed by the blurred copy of
// the wallpaper, and one dot of the strip of recent wallpapers. They keep nothing between
// frames; a dot's size animation lives in the kit's spring under the dot's id.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/color/color.h"
#include "framework/elements/div/div.h"
#include "framework/support/shared_string.h"
#include "framework/svg_renderer/decoded_image.h"
#include "src/ui/state/ui_store.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::ui::widget {

// One line of white text over the wallpaper: eight shadow copies in a dark ink at fixed
// device-pixel offsets under the text itself. `lines` is 1 or more.
brix::Div widget_shadowed_text(brix::SharedString text, float size, bool strong, bool semibold, brix::Hsla color,
                               uint32_t lines, float scale_factor);

// Where the frosted panel's blurred picture lies: the backdrop (a quarter of the screen) and
// the panel's offset on it, in logical pixels.
struct FrostedBackdrop {
  std::shared_ptr<const brix::DecodedImage> image;
  state::BackdropGeometry geometry;
  float left = 0;
  float top = 0;
};

// A panel that fills its parent: the blurred wallpaper under a tint and a sheen, a ring of
// light in light mode, a border and a drop shadow.
brix::Div widget_frosted_panel(bool dark, float radius, const FrostedBackdrop& backdrop, float scale_factor);

// What fills a widget window whose desktop cannot show through it: the blurred wallpaper where
// the window lies on it, over the dark panel's colour.
brix::Div widget_opaque_backdrop(const FrostedBackdrop& backdrop, float scale_factor);

// What a dot needs to know of its item.
struct DotItem {
  size_t index = 0;
  brix::SharedString id;
  bool emphasised = false;  // an item of another kind than the plain one
};

// One dot of the strip: a 16-pixel slot whose dot grows to 10 for the current item, 8 for an
// emphasised one and 6 otherwise. Hovering it shows its preview (the store's hovered dot);
// a click sends its id to the coordinator when the shared context is there.
brix::Div widget_dot(const DotItem& item, std::optional<size_t> current, std::shared_ptr<app::AppShared> shared,
                     brix::Window& window, brix::App& app);

// A left press over the element stays with it: the elements under it never hear it.
brix::PointerListener<brix::MouseDownEvent> keep_left_press();

// The elements' laid-out bounds go to `measure` after every layout; an earlier callback is
// dropped.
brix::Div attach_measure_callback(brix::Div element, brix::ChildrenPrepaintedListener measure);

}  // namespace kivora::ui::widget
