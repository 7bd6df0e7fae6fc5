#include "src/core/store/save_lock.h"

#include <utility>

#include "base/log.h"
#include "src/core/paths/paths.h"
#include "src/core/store/log_target.h"

namespace kivora::store {

SaveLock::SaveLock(std::filesystem::path file) : file_(std::move(file)) {}

void SaveLock::save(StateSnapshot snapshot) {
  std::lock_guard lock(mutex_);
  if (snapshot.generation <= last_written_ || snapshot.bytes.empty()) return;
  auto written = paths::write_file_atomic(file_, snapshot.bytes);
  if (written.ok()) {
    last_written_ = snapshot.generation;
  } else {
    LOG_ERROR(kLogTarget, "save state: {}", written.error().to_string());
  }
}

uint64_t SaveLock::last_written() const {
  std::lock_guard lock(mutex_);
  return last_written_;
}

SaveLock& save_lock() {
  static SaveLock lock(paths::state_file());
  return lock;
}

void save(StateSnapshot snapshot) { save_lock().save(std::move(snapshot)); }

void persist(State& state) { save(serialize_state(state)); }

}  // namespace kivora::store
