#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "framework/app/context.h"
#include "framework/app/entity_handle.h"
#include "framework/app/subscription.h"
#include "framework/elements/div/scroll_handle.h"
#include "kit/input/input_state.h"
#include "kit/select/list_model.h"
#include "kit/select/select_item.h"

namespace brix {
class Window;
}

namespace brix_kit {

// What a searchable list tells its owner.
namespace list_event {
// Enter or a click on a row: the chosen item's index, none when no row was highlighted.
struct Confirm {
  std::optional<size_t> index;
  friend bool operator==(const Confirm&, const Confirm&) = default;
};
// Escape.
struct Cancel {
  friend bool operator==(const Cancel&, const Cancel&) = default;
};
}  // namespace list_event

using ListEvent = std::variant<list_event::Confirm, list_event::Cancel>;

// A searchable list's state, one entity per list: the items, the query input that filters
// them as it is typed, the highlighted row and the scrolling of the rows.
template <SelectItem Item>
class ListState {
 public:
  ListState(brix::Window& window, brix::Context<ListState>& cx)
      : query_(cx.app().template new_entity<InputState>(
            [&](brix::Context<InputState>& input_cx) { return InputState(window, input_cx); })) {
    query_changed_ = cx.template subscribe<InputEvent>(
        query_,
        [](ListState& list, brix::Entity<InputState> query, const InputEvent& event, brix::Context<ListState>& cx) {
          if (!std::holds_alternative<input_event::Change>(event)) return;
          list.model_.set_query(cx.app().read_entity(query).value());
          list.reveal_highlighted();
          cx.notify();
        });
  }

  const std::vector<Item>& items() const { return items_; }
  // New items, the query kept; nothing is highlighted.
  void set_items(std::vector<Item> items, brix::Window&, brix::Context<ListState>& cx) {
    items_ = std::move(items);
    std::vector<brix::SharedString> labels;
    labels.reserve(items_.size());
    for (const Item& item : items_) labels.emplace_back(item.label);
    model_.set_labels(std::move(labels));
    cx.notify();
  }

  // Clears the query and highlights the item (when there is one), scrolled into view: how the
  // list shows itself each time it opens.
  void reset(std::optional<size_t> item, brix::Window& window, brix::Context<ListState>& cx) {
    cx.app().update_entity(
        query_, [&](InputState& query, brix::Context<InputState>& query_cx) { query.set_value("", window, query_cx); });
    model_.set_query("");
    model_.highlight_item(item);
    reveal_highlighted();
    cx.notify();
  }

  void move(ListKey key, size_t page, brix::Context<ListState>& cx) {
    model_.move(key, page);
    reveal_highlighted();
    cx.notify();
  }
  // The pointer over a row; the row is not scrolled to, the pointer already sees it.
  void hover(size_t row, brix::Context<ListState>& cx) {
    if (model_.highlighted() == row) return;
    model_.highlight(row);
    cx.notify();
  }
  void confirm(brix::Context<ListState>& cx) { cx.emit(ListEvent(list_event::Confirm{model_.highlighted_item()})); }
  void confirm_row(size_t row, brix::Context<ListState>& cx) {
    model_.highlight(row);
    confirm(cx);
  }
  void cancel(brix::Context<ListState>& cx) { cx.emit(ListEvent(list_event::Cancel{})); }

  const ListModel& model() const { return model_; }
  const brix::Entity<InputState>& query_input() const { return query_; }
  const brix::ScrollHandle& scroll_handle() const { return scroll_; }

 private:
  void reveal_highlighted() {
    if (std::optional<size_t> row = model_.highlighted()) scroll_.scroll_to_item(*row);
  }

  std::vector<Item> items_;
  ListModel model_;
  brix::Entity<InputState> query_;
  brix::Subscription query_changed_;
  brix::ScrollHandle scroll_;
};

}  // namespace brix_kit
