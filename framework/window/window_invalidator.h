#pragma once

#include <cstdint>

#include "base/borrow_cell.h"
#include "base/unique_function.h"
#include "framework/app/entity_id.h"
#include "framework/app/entity_id_table.h"

namespace brix {

class App;

// A window's record of what must be drawn again, shared with the App's table of the
// entities the window's views read.
class WindowInvalidator {
 public:
  // `request_frame` asks the platform window for a frame.
  explicit WindowInvalidator(base::UniqueFunction<void()> request_frame);

  // The view of the entity changed. Unless the window is drawing, the window becomes dirty
  // and the entity's notification is queued; answers whether that happened.
  bool invalidate_view(EntityId entity, App& app);
  // A change from clean to dirty asks for a frame.
  void set_dirty(bool dirty);

  bool is_dirty() const { return state_.borrow()->dirty; }
  bool is_drawing() const { return state_.borrow()->drawing; }
  void set_drawing(bool drawing) { state_.borrow_mut()->drawing = drawing; }
  uint64_t change_counter() const { return state_.borrow()->change_counter; }
  bool is_view_dirty(EntityId view) const { return state_.borrow()->dirty_views.contains(view); }
  void clear_dirty_views() { state_.borrow_mut()->dirty_views.clear(); }

 private:
  struct State {
    bool dirty = false;
    bool drawing = false;
    uint64_t change_counter = 0;
    EntityIdSet dirty_views;
    base::UniqueFunction<void()> request_frame;
  };

  // Calls the request-frame callback outside the borrow, so that it may reach back here.
  void request_frame();

  base::BorrowCell<State> state_;
};

}  // namespace brix
