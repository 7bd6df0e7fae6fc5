#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/borrow_cell.h"
#include "framework/app/entity_id.h"
#include "framework/app/entity_id_table.h"

namespace brix {

class App;

// Which step of a draw runs; outside a draw, None.
enum class DrawPhase : uint8_t { None = 0, Prepaint = 1, Paint = 2, Focus = 3 };

// A window's record of what must be drawn again, shared with the App's table of the
// entities the window's views read. It is the one bridge from a change of data to a frame
// request: only the first change after a draw asks the platform for a frame.
class WindowInvalidator {
 public:
  // Asks the platform for a frame; safe to call repeatedly.
  using FrameRequestHandle = std::function<void()>;

  WindowInvalidator();
  // A window's record, in the arena where every window's record lies.
  static std::shared_ptr<WindowInvalidator> make();

  void set_frame_request_handle(FrameRequestHandle handle);
  // true: the window needs a draw, and a clean window asks for a frame. false: the draw
  // is done; nothing else changes.
  void set_dirty(bool dirty);
  // An entity the view read changed. Outside a draw the window becomes dirty and the
  // entity's notification is queued; answers whether that happened.
  bool invalidate_view(EntityId view, App& app);
  // Asks for a frame without dirtying the window.
  void request_frame();

  bool is_dirty() const { return state_.borrow()->dirty; }
  bool is_drawing() const { return state_.borrow()->draw_phase != DrawPhase::None; }
  DrawPhase draw_phase() const { return state_.borrow()->draw_phase; }
  void set_draw_phase(DrawPhase phase) { state_.borrow_mut()->draw_phase = phase; }
  uint64_t change_count() const { return state_.borrow()->change_count; }
  bool is_view_dirty(EntityId view) const { return state_.borrow()->dirty_views.contains(view); }
  bool has_dirty_views() const { return !state_.borrow()->dirty_views.empty(); }
  // The views dirtied since the last call; the draw takes them at its start.
  EntityIdSet take_dirty_views();
  // The draw hands an emptied set back, so that the next change does not allocate one.
  void return_dirty_views(EntityIdSet emptied);
  // The draw is over. A view notified while it ran was drawn from its old state without
  // asking for a frame: the window asks for one more, which shows the change.
  void end_draw();

 private:
  struct State {
    EntityIdSet dirty_views;
    uint64_t change_count = 0;
    DrawPhase draw_phase = DrawPhase::None;
    bool dirty = true;
  };

  // Called outside the record's borrow, as the platform may reach back into the record.
  void call_frame_request_handle() const;

  base::BorrowCell<State> state_;
  // Beside the record rather than in a box of its own, so that marking a window touches one
  // place. A call holds a shared borrow: replacing the handle while it runs is a broken
  // contract instead of freeing the running callable.
  base::BorrowCell<FrameRequestHandle> frame_request_handle_;
};

}  // namespace brix
