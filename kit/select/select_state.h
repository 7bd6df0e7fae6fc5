#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "framework/app/context.h"
#include "framework/app/entity_handle.h"
#include "framework/app/subscription.h"
#include "framework/elements/drawn_bounds.h"
#include "framework/focus/focus_map.h"
#include "framework/window/window.h"
#include "kit/select/list_state.h"
#include "kit/select/select_item.h"

namespace brix_kit {

// What a select tells its subscribers.
namespace select_event {
// The user chose in the drop-down: the chosen item's value, none when Enter found no row
// (the owner ignores such a confirm).
struct Confirm {
  std::optional<uint64_t> value;
  friend bool operator==(const Confirm&, const Confirm&) = default;
};
}  // namespace select_event

using SelectEvent = std::variant<select_event::Confirm>;

// A select's state, one entity per select: the items, the selected one, whether the
// drop-down is open, and the searchable list the drop-down shows. Created empty, nothing
// selected; the element `Select` draws it.
template <SelectItem Item>
class SelectState {
 public:
  SelectState(brix::Window& window, brix::Context<SelectState>& cx)
      : focus_handle_(window.focus_map()),
        list_(cx.app().template new_entity<ListState<Item>>(
            [&](brix::Context<ListState<Item>>& list_cx) { return ListState<Item>(window, list_cx); })) {
    focus_handle_.set_tab_stop(true);
    // A drop-down closes when its window stops being the active one.
    window_activation_ = window.observe_activation([self = cx.weak_entity()](brix::Window& window, brix::App& app) {
      if (window.is_active()) return;
      if (std::optional<brix::Entity<SelectState>> alive = self.upgrade()) {
        app.update_entity(
            *alive, [&](SelectState& select, brix::Context<SelectState>& cx) { select.close(false, window, cx); });
      }
    });
    list_events_ = cx.template subscribe<ListEvent>(
        list_, [](SelectState& select, brix::Entity<ListState<Item>>, const ListEvent& event,
                  brix::Context<SelectState>& cx) { select.list_event(event, cx); });
  }

  const std::vector<Item>& items() const { return items_; }
  std::optional<size_t> selected_index() const { return selected_index_; }
  std::optional<uint64_t> selected_value() const { return selected_value_; }
  const Item* selected_item() const { return selected_index_ ? &items_[*selected_index_] : nullptr; }

  // New items; the selection stays on the item of the same value when the new items hold
  // one, and goes otherwise.
  void set_items(std::vector<Item> items, brix::Window& window, brix::Context<SelectState>& cx) {
    items_ = std::move(items);
    selected_index_.reset();
    if (selected_value_) {
      for (size_t i = 0; i < items_.size(); ++i) {
        if (static_cast<uint64_t>(items_[i].value) == *selected_value_) {
          selected_index_ = i;
          break;
        }
      }
      if (!selected_index_) selected_value_.reset();
    }
    cx.app().update_entity(list_, [&](ListState<Item>& list, brix::Context<ListState<Item>>& list_cx) {
      list.set_items(items_, window, list_cx);
    });
    cx.notify();
  }
  // Selects the item at the index, and takes its value; an index past the end (or none)
  // selects nothing.
  void set_selected_index(std::optional<size_t> index, brix::Window&, brix::Context<SelectState>& cx) {
    if (index && *index >= items_.size()) index.reset();
    selected_index_ = index;
    selected_value_.reset();
    if (index) selected_value_ = static_cast<uint64_t>(items_[*index].value);
    cx.notify();
  }

  bool is_open() const { return open_; }
  // Opens the drop-down on the selected item, the query empty and holding the focus.
  void open(brix::Window& window, brix::Context<SelectState>& cx) {
    if (open_) return;
    open_ = true;
    cx.app().update_entity(list_, [&](ListState<Item>& list, brix::Context<ListState<Item>>& list_cx) {
      list.reset(selected_index_, window, list_cx);
    });
    brix::Entity<InputState> query = cx.app().read_entity(list_).query_input();
    window.focus(cx.app().read_entity(query).focus_handle());
    cx.notify();
  }
  // Closes the drop-down; `refocus` gives the focus back to the select.
  void close(bool refocus, brix::Window& window, brix::Context<SelectState>& cx) {
    if (!open_) return;
    open_ = false;
    if (refocus) window.focus(focus_handle_);
    cx.notify();
  }

  const brix::Entity<ListState<Item>>& list() const { return list_; }
  const brix::FocusHandle& focus_handle() const { return focus_handle_; }
  // Where the last frame drew the closed select, in the window: the drop-down's anchor.
  brix::Bounds<brix::Pixels> anchor() const { return anchor_->in_window(); }
  // The same, for the frame's paint to record.
  const std::shared_ptr<brix::DrawnBounds>& drawn_anchor() const { return anchor_; }

 private:
  void list_event(const ListEvent& event, brix::Context<SelectState>& cx) {
    // The drop-down's own listeners give the focus back to the select: they hold the window.
    open_ = false;
    cx.notify();
    const auto* confirm = std::get_if<list_event::Confirm>(&event);
    if (!confirm) return;
    std::optional<uint64_t> chosen;
    if (confirm->index && *confirm->index < items_.size()) {
      selected_index_ = confirm->index;
      selected_value_ = chosen = static_cast<uint64_t>(items_[*confirm->index].value);
    }
    cx.emit(SelectEvent(select_event::Confirm{chosen}));
  }

  std::vector<Item> items_;
  std::optional<size_t> selected_index_;
  std::optional<uint64_t> selected_value_;
  bool open_ = false;
  brix::FocusHandle focus_handle_;
  brix::Entity<ListState<Item>> list_;
  brix::Subscription list_events_;
  brix::Subscription window_activation_;
  std::shared_ptr<brix::DrawnBounds> anchor_ = std::make_shared<brix::DrawnBounds>();
};

}  // namespace brix_kit
