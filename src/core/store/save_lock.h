#pragma once

// Saving the state: snapshots are numbered under the state's own lock (serialize_state) and
// may reach the save out of order from several threads. The save lock lets one write run at
// a time and drops every snapshot that is not newer than the last one written, so the file
// only ever moves forward.
//
// Lock order: the state's lock, then the save lock. The save never takes the state's lock,
// so a holder of the state's lock may save at once (persist) while another thread saves a
// snapshot it took earlier.

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "src/core/store/state.h"
#include "src/core/store/state_snapshot.h"

namespace kivora::store {

class SaveLock {
 public:
  explicit SaveLock(std::filesystem::path file);
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Writes the snapshot atomically when its number is above that of the last snapshot
  // written successfully and its bytes are not empty; otherwise does nothing. A failed write
  // is logged ("save state: {}") and leaves the last number as it was, so an older snapshot
  // may still be written after it.
  void save(StateSnapshot snapshot);

  // The number of the last snapshot written successfully; 0 before the first.
  uint64_t last_written() const;

 private:
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  uint64_t last_written_ = 0;
};

// The process's save lock, for state.json in the data folder.
SaveLock& save_lock();

// Saves the snapshot through the process's save lock. A plain blocking call: run it on the
// blocking pool, or directly while holding the state's lock.
void save(StateSnapshot snapshot);

// Takes a snapshot and saves it at once. The caller holds the state's lock throughout, so
// every other user of the state waits for the write.
void persist(State& state);

}  // namespace kivora::store
