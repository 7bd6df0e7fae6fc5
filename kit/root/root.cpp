/*
 * Composes a window's content as a full-size column: the wrapped view, then a dialog layer and a
 * notification layer when they have entries. Both layers are positioned absolutely, so they take
 * no room from the view. Opening, closing and dismissing only change the stored lists and ask for
 * no redraw, so the caller notifies the entity afterwards. Apart from rendering, an App-wide key
 * interceptor turns Tab into focus moves for the window this root belongs to.
 */
#include "kit/root/root.h"

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

// With all four insets at zero the box is stretched to its parent's edges and needs no size of its
// own.
void fill_parent(brix::StyleRefinement& style) {
  set_absolute(style, brix::Length::pixels(0), brix::Length::pixels(0));
  style.inset.right = brix::Length::pixels(0);
  style.inset.bottom = brix::Length::pixels(0);
}

// Each dialog gets a backdrop of its own, in the order of opening, so a later dialog also dims and
// blocks the earlier ones. Two open dialogs put two overlays over the view.
brix::AnyElement dialog_layer(const std::vector<brix::AnyView>& dialogs, const Theme& theme, brix::Window& window) {
  brix::Div layer = brix::div();
  fill_parent(layer.style());
  for (const brix::AnyView& dialog : dialogs) {
    brix::Div backdrop = h_flex();
    fill_parent(backdrop.style());
    backdrop.style().justify_content = brix::AlignContent::Center;
    set_background(backdrop.style(), theme.colors.overlay);
    // Nothing under a dialog is hit, hovered or clicked while it shows.
    backdrop.interactivity().hitbox_behavior = brix::kHitboxBlocksAll;
    layer = std::move(layer).child(brix::AnyElement(std::move(backdrop).child(brix::view_element(dialog, window))));
  }
  return brix::AnyElement(std::move(layer));
}

// Only the top and right insets are set, so the column takes its size from its notifications and
// stays 16 px from that corner.
brix::AnyElement notification_layer(const std::vector<brix::AnyView>& notifications, brix::Window& window) {
  brix::Div column = v_flex();
  brix::StyleRefinement& style = column.style();
  style.position = brix::Position::Absolute;
  style.inset.top = brix::Length::pixels(16);
  style.inset.right = brix::Length::pixels(16);
  set_gap(style, brix::Pixels(8));
  for (const brix::AnyView& notification : notifications) {
    column = std::move(column).child(brix::view_element(notification, window));
  }
  return brix::AnyElement(std::move(column));
}

}  // namespace

Root::Root(brix::AnyView view, brix::Context<Root>& cx) : view_(std::move(view)) {
  // Heard before the window dispatches the key, so that it works with nothing focused too:
  // Tab and Shift+Tab, unmodified otherwise, step through the window's tab stops.
  tab_navigation_ = cx.app().intercept_keystrokes(
      [root = cx.entity_id()](const brix::KeystrokeEvent& event, brix::Window& window, brix::App& app) {
        const brix::Keystroke& key = event.keystroke;
        // Other keys, and Tab with Control, Alt or the platform key, return without being stopped
        // and go on to normal dispatch.
        if (key.key != "tab" || key.modifiers.control || key.modifiers.alt || key.modifiers.platform) return;
        // The interceptor belongs to the App, not to a window, so with several windows open each
        // Root hears every Tab. Comparing the entity id leaves the key to the Root of the window
        // it was typed in.
        if (!window.root_view() || window.root_view()->entity_id() != root) return;
        if (key.modifiers.shift) {
          window.focus_prev(app);
        } else {
          window.focus_next(app);
        }
        // Reached only once this root has moved the focus; the same Tab must not also act on a
        // control.
        app.stop_propagation();
      });
}

brix::AnyElement Root::render(brix::Window& window, brix::Context<Root>& cx) {
  const Theme& theme = Theme::global(cx.app());
  brix::Div root = v_flex();
  brix::StyleRefinement& style = root.style();
  set_size(style, brix::Length::fraction(1), brix::Length::fraction(1));
  set_background(style, theme.colors.background);
  set_text(style, theme.colors.foreground, theme.font_size);
  style.text.font_family = theme.font_family;
  root = std::move(root).child(brix::view_element(view_, window));
  // Children stack in the order they are added, so the dialogs must come after the view and the
  // notifications after the dialogs.
  if (!dialogs_.empty()) root = std::move(root).child(dialog_layer(dialogs_, theme, window));
  if (!notifications_.empty()) root = std::move(root).child(notification_layer(notifications_, window));
  return brix::AnyElement(std::move(root));
}

}  // namespace brix_kit
