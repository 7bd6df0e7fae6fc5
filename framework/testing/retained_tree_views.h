#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "framework/elements/deferred.h"
#include "framework/elements/div/div.h"
#include "framework/elements/text/text_element.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

// A settings-like window of nested views for the tests and benchmarks of retained views: a
// page of sections, each a view of rows, each row a small view that reads one model entity
// and draws a swatch of its colour beside `cells` cells; a row can be hidden and shown again,
// and its swatch has a hover style.
namespace brix::testing {

constexpr float kRowWidth = 200;
constexpr float kRowHeight = 14;
constexpr float kRowGap = 2;

struct RowModel {
  Hsla color;
  bool shown = true;
};

struct RowView {
  Entity<RowModel> model;
  int cells = 1;
  SharedString label;
  bool tall = false;
  // Shows a badge over the rows below it, drawn after the tree as popovers are.
  bool badge = false;
  // Counts the clicks tools ask of the swatch, when set.
  int* actions = nullptr;

  Div render(Window&, Context<RowView>& cx) {
    const RowModel& row = cx.app().read_entity(model);
    Div line = div();
    line.style().display = Display::Flex;
    line.style().gap = {DefiniteLength::pixels(2), DefiniteLength::pixels(2)};
    line.style().size = {Length::pixels(kRowWidth), Length::pixels(tall ? 20 : kRowHeight)};
    line.style().text.font_size = AbsoluteLength::pixels(10);
    if (!row.shown) return line;
    Background swatch_fill;
    swatch_fill.solid = row.color;
    Background hover_fill;
    hover_fill.solid = Hsla{0.6f, 0.8f, 0.3f, 1};
    StyleRefinement hovered;
    hovered.background = hover_fill;
    // What assistive tools see of the row: its swatch, named after the row, with an action.
    Div swatch = div()
                     .id("swatch")
                     .hover(std::move(hovered))
                     .role(host::a11y::Role::button)
                     .a11y_label(label)
                     .on_a11y_action(A11yAction::click,
                                     [actions = actions](const host::a11y::ActionRequest&, ElementWindow&, App&) {
                                       if (actions) ++*actions;
                                     });
    swatch.style().size = {Length::pixels(20), Length::pixels(12)};
    swatch.style().background = swatch_fill;
    line.children().push_back(AnyElement(std::move(swatch)));
    line.children().push_back(text(label));
    for (int i = 0; i < cells; ++i) {
      Div cell = div();
      cell.style().size = {Length::pixels(6), Length::pixels(12)};
      Background grey;
      grey.solid = Hsla{0, 0, 0.35f + 0.05f * static_cast<float>(i % 8), 1};
      cell.style().background = grey;
      line.children().push_back(AnyElement(std::move(cell)));
    }
    if (badge) line.children().push_back(AnyElement(deferred(AnyElement(badge_box()))));
    return line;
  }

  static Div badge_box() {
    Div box = div();
    box.style().position = Position::Absolute;
    box.style().inset = {Length::pixels(6), Length::automatic(), Length::automatic(), Length::pixels(70)};
    box.style().size = {Length::pixels(50), Length::pixels(24)};
    Background fill;
    fill.solid = Hsla{0.08f, 0.9f, 0.55f, 1};
    box.style().background = fill;
    return box;
  }
};

// The child view, laid out as a box of `size` when `cached`.
inline AnyElement child_view(AnyView view, bool cached, Size<Length> size, Window& window) {
  if (!cached) return view_element(std::move(view), window);
  auto box = std::make_shared<StyleRefinement>();
  box->size = {size.width, size.height};
  return view_element(std::move(view).cached(std::move(box)), window);
}

// A column of children `gap` pixels apart.
inline Div column(float gap) {
  Div box = div();
  box.style().display = Display::Flex;
  box.style().flex_direction = FlexDirection::Column;
  box.style().gap = {DefiniteLength::pixels(gap), DefiniteLength::pixels(gap)};
  return box;
}

struct SectionView {
  std::vector<Entity<RowView>> rows;
  bool cached_rows = false;

  Div render(Window& window, Context<SectionView>&) {
    Div section = column(kRowGap);
    Background card;
    card.solid = Hsla{0, 0, 0.96f, 1};
    section.style().background = card;
    for (const Entity<RowView>& row : rows) {
      section.children().push_back(
          child_view(AnyView::of(row), cached_rows, {Length::pixels(kRowWidth), Length::pixels(kRowHeight)}, window));
    }
    return section;
  }
};

struct PageView {
  std::vector<Entity<SectionView>> sections;
  // The height of a section laid out as a box, when sections are.
  std::optional<float> cached_section_height;

  Div render(Window& window, Context<PageView>&) {
    Div page = column(4);
    page.style().size = {Length::fraction(1), Length::fraction(1)};
    for (const Entity<SectionView>& section : sections) {
      page.children().push_back(child_view(AnyView::of(section), cached_section_height.has_value(),
                                           {Length::fraction(1), Length::pixels(cached_section_height.value_or(0))},
                                           window));
    }
    return page;
  }
};

// The models of a page and its row views, section by section, row by row.
struct PageModels {
  std::vector<std::vector<Entity<RowModel>>> rows;
  std::vector<std::vector<Entity<RowView>>> views;
};

// Which views of a page are laid out as boxes of their size.
enum class Boxes : uint8_t { None, Sections, SectionsAndRows };

// A page of `sections` × `rows` rows of `cells` cells, with a colour per row.
inline Entity<PageView> make_page(App& app, int sections, int rows, int cells, PageModels& models,
                                  Boxes boxes = Boxes::None) {
  std::vector<Entity<SectionView>> built;
  for (int s = 0; s < sections; ++s) {
    std::vector<Entity<RowView>> section_rows;
    models.rows.emplace_back();
    models.views.emplace_back();
    for (int r = 0; r < rows; ++r) {
      float hue = static_cast<float>((s * rows + r) % 12) / 12.0f;
      Entity<RowModel> model = app.new_entity<RowModel>([&](Context<RowModel>&) {
        return RowModel{Hsla{hue, 0.7f, 0.5f, 1}};
      });
      models.rows.back().push_back(model);
      SharedString label(fmt::format("Row {}", s * rows + r + 1));
      section_rows.push_back(app.new_entity<RowView>([&](Context<RowView>&) {
        return RowView{std::move(model), cells, label};
      }));
      models.views.back().push_back(section_rows.back());
    }
    built.push_back(app.new_entity<SectionView>([&](Context<SectionView>&) {
      return SectionView{std::move(section_rows), boxes == Boxes::SectionsAndRows};
    }));
  }
  std::optional<float> section_height;
  if (boxes != Boxes::None)
    section_height = static_cast<float>(rows) * kRowHeight + static_cast<float>(rows - 1) * kRowGap;
  return app.new_entity<PageView>([&](Context<PageView>&) { return PageView{std::move(built), section_height}; });
}

// A page's sections in a panel `height` pixels high that scrolls them on its vertical axis,
// over an opaque fill, so that the panel can be shown from a retained layer.
struct ScrolledPageView {
  std::vector<Entity<SectionView>> sections;
  ScrollHandle handle;
  float height = 0;

  Div render(Window& window, Context<ScrolledPageView>&) {
    Div panel = column(4).id("panel").track_scroll(handle);
    panel.style().overflow = {Overflow::Hidden, Overflow::Scroll};
    panel.style().size = {Length::fraction(1), Length::pixels(height)};
    Background fill;
    fill.solid = Hsla{0, 0, 1, 1};
    panel.style().background = fill;
    for (const Entity<SectionView>& section : sections) {
      Div slot = div();
      slot.style().flex_shrink = 0;
      slot.children().push_back(view_element(AnyView::of(section), window));
      panel.children().push_back(AnyElement(std::move(slot)));
    }
    return panel;
  }
};

// The sections of a page made by `make_page`, in a scrolling panel.
inline Entity<ScrolledPageView> make_scrolled_page(App& app, int sections, int rows, int cells, PageModels& models,
                                                   ScrollHandle handle, float height) {
  Entity<PageView> page = make_page(app, sections, rows, cells, models);
  std::vector<Entity<SectionView>> built = app.read_entity(page).sections;
  return app.new_entity<ScrolledPageView>([&](Context<ScrolledPageView>&) {
    return ScrolledPageView{std::move(built), std::move(handle), height};
  });
}

// Changes a row's model and tells the views that read it.
template <class F>
void change_row(App& app, const Entity<RowModel>& model, F&& change) {
  app.update_entity(model, [&](RowModel& row, Context<RowModel>& cx) {
    change(row);
    cx.notify();
  });
}

// Changes a row view itself and tells the window it changed.
template <class F>
void change_row_view(App& app, const Entity<RowView>& view, F&& change) {
  app.update_entity(view, [&](RowView& row, Context<RowView>& cx) {
    change(row);
    cx.notify();
  });
}

}  // namespace brix::testing
