#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/app/entity_handle.h"
#include "framework/elements/element.h"
#include "framework/geometry/geometry.h"
#include "framework/window/element_id.h"
#include "framework/window/window.h"
#include "kit/locale/locale.h"
#include "kit/select/select_state.h"
#include "kit/select/select_view.h"

namespace brix_kit {

// A select drawing its state: the selected item's label (or the kit's placeholder) with a
// chevron; clicked, or Enter, Space or Down while it holds the focus, it opens a drop-down
// over the window, below it (above when there is no room below), with a query input that
// filters the items as it is typed and the rows of the items it lets through. Up, Down,
// Page Up, Page Down, Home and End move the highlight, Enter or a click chooses, Escape, a
// click outside or the focus leaving the window closes it.
template <SelectItem Item>
class Select {
 public:
  using State = SelectState<Item>;
  using List = ListState<Item>;

  explicit Select(brix::Entity<State> state) : state_(std::move(state)) {}

  // The closed select's width; without one it fills its container.
  Select&& width(brix::Pixels width) && {
    width_ = width;
    return std::move(*this);
  }
  // The drop-down's width; without one it is the select's.
  Select&& list_width(brix::Pixels width) && {
    list_width_ = width;
    return std::move(*this);
  }
  // Neither opens nor takes the focus; drawn dimmed.
  Select&& disabled(bool disabled) && {
    disabled_ = disabled;
    return std::move(*this);
  }

  brix::AnyElement render(brix::Window& window, brix::App& app) && {
    const State& select = app.read_entity(state_);
    const List& list = app.read_entity(select.list());
    const ListModel& model = list.model();
    SelectFrame frame{.id = brix::ElementId::view(state_.entity_id()),
                      .text = select.selected_item() ? brix::SharedString(select.selected_item()->label)
                                                     : translate(app, "Select.placeholder"),
                      .placeholder = select.selected_item() == nullptr,
                      .open = select.is_open() && !disabled_,
                      .disabled = disabled_,
                      .width = width_,
                      .list_width = list_width_,
                      .focus = select.focus_handle(),
                      .anchor = select.drawn_anchor(),
                      .query = list.query_input(),
                      .rows = {},
                      .highlighted = model.highlighted(),
                      .selected_row = std::nullopt,
                      .scroll = list.scroll_handle(),
                      .actions = actions(select.list())};
    if (frame.open) {
      frame.rows.reserve(model.matches().size());
      for (size_t row = 0; row < model.matches().size(); ++row) {
        size_t item = model.matches()[row];
        frame.rows.push_back(model.labels()[item]);
        if (select.selected_index() == item) frame.selected_row = row;
      }
    }
    return render_select(std::move(frame), window, app);
  }

 private:
  std::shared_ptr<SelectActions> actions(const brix::Entity<List>& list_entity) const {
    auto actions = std::make_shared<SelectActions>();
    brix::Entity<State> state = state_;
    brix::Entity<List> list = list_entity;
    actions->toggle = [state](brix::Window& window, brix::App& app) {
      app.update_entity(state, [&](State& select, brix::Context<State>& cx) {
        if (select.is_open()) {
          select.close(true, window, cx);
        } else {
          select.open(window, cx);
        }
      });
    };
    actions->dismiss = [state](brix::Window& window, brix::App& app) {
      app.update_entity(state, [&](State& select, brix::Context<State>& cx) { select.close(false, window, cx); });
    };
    actions->hover = [list](size_t row, brix::App& app) {
      app.update_entity(list, [&](List& l, brix::Context<List>& cx) { l.hover(row, cx); });
    };
    actions->choose = [state, list](size_t row, brix::Window& window, brix::App& app) {
      app.update_entity(list, [&](List& l, brix::Context<List>& cx) { l.confirm_row(row, cx); });
      window.focus(app.read_entity(state).focus_handle());
    };
    actions->move = [list](ListKey key, size_t page, brix::App& app) {
      app.update_entity(list, [&](List& l, brix::Context<List>& cx) { l.move(key, page, cx); });
    };
    actions->confirm = [state, list](brix::Window& window, brix::App& app) {
      app.update_entity(list, [&](List& l, brix::Context<List>& cx) { l.confirm(cx); });
      window.focus(app.read_entity(state).focus_handle());
    };
    actions->cancel = [state, list](brix::Window& window, brix::App& app) {
      app.update_entity(list, [&](List& l, brix::Context<List>& cx) { l.cancel(cx); });
      window.focus(app.read_entity(state).focus_handle());
    };
    actions->redraw = [state](brix::App& app) { app.notify(state.entity_id()); };
    return actions;
  }

  brix::Entity<State> state_;
  std::optional<brix::Pixels> width_;
  std::optional<brix::Pixels> list_width_;
  bool disabled_ = false;
};

}  // namespace brix_kit
