#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace brix {

// The name of a focusable element: a slot of the focus map and its generation. The zero
// id names nothing.
struct FocusId {
  uint32_t index = 0;
  uint32_t version = 0;
  bool is_none() const { return index == 0; }
  friend bool operator==(FocusId, FocusId) = default;
};

// The table of focusable elements, shared with focus handles on any thread. Dropping the
// last handle only records its id; the App frees the slot on the main thread.
class FocusMap {
 public:
  FocusMap();

  FocusId reserve();
  // Records the id as released; any thread.
  void release(FocusId id);
  // Frees the slots of the ids released since the last call and answers them.
  std::vector<FocusId> free_released();

 private:
  struct Slot {
    uint32_t version = 0;  // odd while in use
    uint32_t next_free = 0;
  };

  std::mutex mutex_;
  std::vector<Slot> slots_;
  uint32_t free_head_ = 0;
  std::vector<FocusId> released_;
};

}  // namespace brix
