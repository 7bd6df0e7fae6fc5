#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "framework/focus/focus_id.h"
#include "framework/sync/upgradable_rw_lock.h"

namespace brix {

// The App's table of focusable elements, shared with focus handles on any thread. A slot
// lives while handles count it; dropping the last handle only queues its id, and the App
// frees the slot on the main thread, where it can also blur the windows focused on it.
class FocusMap {
 public:
  struct Counted {
    int64_t tab_index = 0;
    bool tab_stop = false;
  };

  FocusMap();
  FocusMap(const FocusMap&) = delete;
  FocusMap& operator=(const FocusMap&) = delete;

  // A new slot counted once.
  FocusId insert();
  // Counts the slot once more, unless it is gone or no longer counted.
  std::optional<Counted> retain(FocusId id);
  // Uncounts the slot once; the last count queues the id for freeing.
  void release(FocusId id);
  // Writes a live slot's tab index or tab-stop flag; nothing for a slot that is gone.
  void set_tab_index(FocusId id, int64_t tab_index);
  void set_tab_stop(FocusId id, bool tab_stop);
  // Frees the slots of the ids queued since the last call, and answers the ids.
  std::vector<FocusId> free_released();

 private:
  struct Slot {
    std::atomic<uint64_t> ref_count{0};
    int64_t tab_index = 0;
    bool tab_stop = false;
    uint32_t version = 0;  // odd while live
    uint32_t next_free = 0;
  };

  Slot* find(FocusId id);

  UpgradableRwLock lock_;
  std::deque<Slot> slots_;  // slot 0 is never used, so that the zero id names nothing
  uint32_t free_head_ = 0;
  std::vector<FocusId> released_;
};

// A counted reference to a focusable element's slot. Handles may be copied and dropped on
// any thread; the copy counts the slot once more.
class FocusHandle {
 public:
  explicit FocusHandle(std::shared_ptr<FocusMap> map);
  // A handle on the live slot of the id, or nothing when the slot is gone or uncounted.
  static std::optional<FocusHandle> for_id(FocusId id, const std::shared_ptr<FocusMap>& map);

  FocusHandle(const FocusHandle& other);
  FocusHandle& operator=(const FocusHandle& other);
  FocusHandle(FocusHandle&& other) noexcept;
  FocusHandle& operator=(FocusHandle&& other) noexcept;
  ~FocusHandle();

  FocusId id() const { return id_; }
  int64_t tab_index() const { return tab_index_; }
  bool tab_stop() const { return tab_stop_; }
  // Writes the slot's field, and this handle's copy of it.
  void set_tab_index(int64_t tab_index);
  void set_tab_stop(bool tab_stop);

 private:
  FocusHandle(FocusId id, std::shared_ptr<FocusMap> map, FocusMap::Counted counted);
  void release();

  FocusId id_;
  std::shared_ptr<FocusMap> map_;  // null once moved from
  int64_t tab_index_ = 0;
  bool tab_stop_ = false;
};

}  // namespace brix
