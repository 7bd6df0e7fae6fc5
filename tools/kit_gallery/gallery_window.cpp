/*
 * Shows the kit's controls in a window of the real platform, where they can be used by hand.
 * run_gallery_window creates the platform and the App and opens the window from inside the
 * platform's loop. GalleryView holds what the controls show and builds the whole element tree from
 * it at each render. A handler never touches the elements: it goes through change, which alters
 * the view's fields and notifies, and the next render shows the new values. The select is the
 * exception, with its state in an entity of its own.
 */
#include "tools/kit_gallery/gallery_window.h"

#include <array>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "kit/button/button.h"
#include "kit/collapsible/collapsible.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/scroll_area/scroll_area.h"
#include "kit/select/select.h"
#include "kit/spinner/spinner.h"
#include "kit/switch/switch.h"
#include "kit/theme/theme.h"
#include "kit/title_bar/title_bar.h"
#include "kit/window/open_window.h"
#include "tools/kit_gallery/gallery_rows.h"

namespace kit_gallery {

namespace {

using brix::AnyElement;

// Declared ahead because change names it in its parameters, while the view's own handlers call
// change.
struct GalleryView;

// Changes the view, when it is still there, and redraws it.
template <class F>
void change(const brix::WeakEntity<GalleryView>& weak, brix::App& app, F&& f) {
  // A handler can outlive the view. In that case the upgrade yields nothing and the event is
  // dropped.
  std::optional<brix::Entity<GalleryView>> view = weak.upgrade();
  if (!view) return;
  app.update_entity(*view, [&](GalleryView& value, brix::Context<GalleryView>& cx) {
    f(value);
    // Without the notification the field would change but the window would go on showing the old
    // value.
    cx.notify();
  });
}

// The gallery's controls with the state they show, changed by using them.
struct GalleryView {
  using Select = brix_kit::SelectState<GalleryChoice>;

  // Created once when the window opens and only referred to here, so the choice made outlasts the
  // renders.
  brix::Entity<Select> order;
  // Matched by index with kSwitchNames in render, so a new switch needs an entry in both.
  std::array<bool, 3> switches{false, true, true};
  bool collapsed = false;
  int clicks = 0;

  AnyElement render(brix::Window& window, brix::Context<GalleryView>& cx) {
    brix::App& app = cx.app();
    // The handlers below capture this weak handle, so none of them keeps the view alive.
    brix::WeakEntity<GalleryView> self = cx.weak_entity();
    brix::Div column = brix_kit::v_flex();
    brix_kit::set_gap(column.style(), brix::Pixels(12));
    brix_kit::set_padding(column.style(), brix::Pixels(16), brix::Pixels(16));

    brix::Div buttons = brix_kit::h_flex();
    brix_kit::set_gap(buttons.style(), brix::Pixels(8));
    auto count_click = [self](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
      change(self, app, [](GalleryView& view) { ++view.clicks; });
    };
    // child consumes the element it is called on and returns the result, so each step moves the
    // element in and assigns it back. The same goes for column, feeds and page below.
    buttons =
        std::move(buttons)
            .child(AnyElement(brix_kit::Button("save").label("Save").primary().on_click(count_click).render(app)))
            .child(AnyElement(brix_kit::Button("cancel").label("Cancel").on_click(count_click).render(app)))
            .child(AnyElement(brix_kit::Button("delete").label("Delete").danger().on_click(count_click).render(app)))
            .child(AnyElement(brix_kit::Button("refresh")
                                  .label("Refresh now")
                                  .icon("icons/refresh-cw.svg")
                                  .on_click(count_click)
                                  .render(app)))
            .child(AnyElement(brix_kit::Button("disabled").label("Disabled").disabled(true).render(app)));
    column = std::move(column).child(AnyElement(std::move(buttons)));

    static constexpr const char* kSwitchNames[] = {"Show desktop news widget", "Show wallpaper hotspots",
                                                   "Anonymous usage statistics"};
    for (size_t i = 0; i < switches.size(); ++i) {
      column = std::move(column).child(
          AnyElement(brix_kit::Switch(brix::ElementId::named_integer("gallery-switch", i))
                         .label(kSwitchNames[i])
                         .checked(switches[i])
                         .on_change([self, i](bool checked, brix::ElementWindow&, brix::App& app) {
                           // The index is captured by value because the handler runs long after
                           // the loop has ended. The inner lambda may capture by reference, since
                           // change calls it before returning. It stores the value the switch
                           // reports and does not flip its own.
                           change(self, app, [&](GalleryView& view) { view.switches[i] = checked; });
                         })
                         .render(window, app)));
    }
    column = std::move(column).child(AnyElement(
        brix_kit::Switch("gallery-switch-disabled").label("Disabled switch").disabled(true).render(window, app)));

    column = std::move(column).child(brix_kit::Select(order).width(brix::Pixels(210)).render(window, app));

    brix::Div busy = brix_kit::h_flex().child(AnyElement(brix_kit::Spinner("gallery-spinner").render(app)));
    brix_kit::set_gap(busy.style(), brix::Pixels(8));
    column = std::move(column).child(AnyElement(std::move(busy).child(brix::SharedString("Updating…"))));

    brix::Div header = brix_kit::h_flex()
                           .id("gallery-drawer-header")
                           .child(brix::SharedString(collapsed ? "Show the feeds" : "Hide the feeds"))
                           .on_click([self](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
                             // Flips the value the view has at the time of the click, not the one
                             // seen by the render that made this handler.
                             change(self, app, [](GalleryView& view) { view.collapsed = !view.collapsed; });
                           });
    brix::Div feeds = brix_kit::v_flex();
    for (const char* line : {"Imported bundles", "Channels & RSS feeds", "No imported feeds yet"}) {
      feeds = std::move(feeds).child(brix::SharedString(line));
    }
    column = std::move(column).child(AnyElement(brix_kit::Collapsible("gallery-drawer")
                                                    .collapsed(collapsed)
                                                    .header(AnyElement(std::move(header)))
                                                    .content(AnyElement(std::move(feeds)))
                                                    .render(window, app)));

    // Under the title bar, the rest of the window scrolls.
    brix::Div scrolling = brix_kit::ScrollArea("gallery-scroll", AnyElement(std::move(column))).render(window, app);
    // The scroll area takes the height the title bar leaves over. A basis of zero that grows keeps
    // the column's full height from counting as the starting size, so a long column scrolls and
    // does not stretch the page.
    scrolling.style().size.height = brix::Length::automatic();
    scrolling.style().flex_grow = 1;
    scrolling.style().flex_basis = brix::Length::pixels(0);

    brix::Div page = brix_kit::v_flex();
    // The page needs the window's full height, otherwise there would be no spare height for the
    // scroll area to grow into.
    brix_kit::set_size(page.style(), brix::Length::fraction(1), brix::Length::fraction(1));
    brix::Div title = brix::div().child(brix::SharedString("Kit gallery"));
    page = std::move(page)
               .child(AnyElement(brix_kit::TitleBar().child(AnyElement(std::move(title))).render(window, app)))
               .child(AnyElement(std::move(scrolling)));
    return AnyElement(std::move(page));
  }
};

}  // namespace

base::Result<brix::AnyWindowHandle> open_gallery_window(brix::App& app) {
  // Comes before the window opens, as the controls are drawn with the installed theme.
  brix_kit::Theme::install_default(app);
  brix_kit::WindowOptions options;
  options.title = "Kit gallery";
  options.bounds =
      brix::WindowBounds::windowed({{brix::Pixels(80), brix::Pixels(60)}, {brix::Pixels(760), brix::Pixels(560)}});
  options.min_size = brix::Size<brix::Pixels>{brix::Pixels(480), brix::Pixels(320)};
  return brix_kit::open_window(app, std::move(options), [](brix::Window& window, brix::App& app) {
    // The select's state is made inside the callback because it needs the window, and before the
    // view, which takes its handle.
    brix::Entity<GalleryView::Select> order =
        app.new_entity<GalleryView::Select>([&](brix::Context<GalleryView::Select>& cx) {
          GalleryView::Select select(window, cx);
          select.set_items(gallery_choices(), window, cx);
          // The index refers to the items set just above, so the order of the two calls matters
          // and gallery_choices must return at least three entries.
          select.set_selected_index(2, window, cx);
          return select;
        });
    return brix::AnyView::of(
        app.new_entity<GalleryView>([&](brix::Context<GalleryView>&) { return GalleryView{.order = order}; }));
  });
}

base::Result<void> run_gallery_window() {
  std::shared_ptr<brix_windows::WindowsPlatform> platform = TRY(brix_windows::WindowsPlatform::create(false));
  std::shared_ptr<brix::AppCell> cell = brix::App::create(platform);
  // Stays a success unless the callback below stores an error in it. It carries the failure out of
  // the loop, as the callback has no result of its own.
  base::Result<void> opened;
  platform->run([&] {
    base::Result<brix::AnyWindowHandle> window = open_gallery_window(*cell->borrow_mut());
    if (!window) {
      opened = window.error();
      // With no window there is nothing to close, so the App is shut down to let run return with
      // the error. The borrow taken for opening ended with its statement, which leaves the App
      // free to be borrowed again here.
      cell->borrow_mut()->shutdown();
    }
  });
  return opened;
}

}  // namespace kit_gallery
