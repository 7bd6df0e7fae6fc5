#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/platform/window_id.h"

namespace brix {

class Window;
class WindowInvalidator;

// The App's windows in generational slots. Slot 0 is a vacant sentinel. An occupied slot
// may be empty: its window is taken out by an update, or is still being opened.
class WindowTable {
 public:
  WindowTable();
  WindowTable(const WindowTable&) = delete;
  WindowTable& operator=(const WindowTable&) = delete;
  ~WindowTable();

  // An occupied, empty slot: reuses the most recently freed slot, else appends one.
  WindowId reserve();
  // Whether the id names an occupied slot.
  bool is_occupied(WindowId id) const;
  // The window in the id's slot, or null when the id is stale or the slot is empty.
  Window* get(WindowId id);
  // Takes the window out, leaving its slot occupied and empty; null when there is none.
  std::unique_ptr<Window> take(WindowId id);
  // Puts a window into the id's slot. Answers the window back when the slot is gone; the
  // slot's previous content, if any, is dropped.
  std::unique_ptr<Window> put(WindowId id, std::unique_ptr<Window> window);
  // Frees the id's slot when it is still occupied under that id, handing out its window.
  std::unique_ptr<Window> free(WindowId id);

  // The ids of the occupied slots, in slot order.
  std::vector<WindowId> ids() const;
  // The windows that are in their slots, in slot order.
  std::vector<Window*> present();
  // Calls f(window, its invalidator) for every window that is in its slot, in slot order,
  // without gathering them first; f must not open, close, take or put windows. The
  // invalidator comes from the slot, so a walk that only asks it never touches the window.
  template <class F>
  void for_each_present(F&& f) {
    for (Slot& slot : slots_) {
      if (slot.window) f(*slot.window, *slot.invalidator);
    }
  }
  uint32_t occupied() const { return occupied_; }

 private:
  struct Slot {
    uint32_t version = 0;  // odd while occupied
    std::unique_ptr<Window> window;
    // The window's invalidator while the window is in the slot; a window keeps its own for life.
    WindowInvalidator* invalidator = nullptr;
    uint32_t next_free = 0;  // while vacant; 0 ends the list
  };

  Slot* occupied_slot(WindowId id);

  std::vector<Slot> slots_;
  uint32_t free_head_ = 0;
  uint32_t occupied_ = 0;
};

}  // namespace brix
