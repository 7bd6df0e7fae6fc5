#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/gpu/program.h"
#include "host/gpu/test_control.h"
#include "host/gpu/worker_pool.h"

// What the software device and its immediate context share.
namespace host::gpu {

struct DeviceCore {
  DeviceCore(std::shared_ptr<const ProgramLibrary> library, unsigned draw_threads, bool wide)
      : programs(std::move(library)), pool(draw_threads), wide_lanes(wide) {}

  // Records a call; the detail text is only built while the test control records.
  template <class Describe>
  void record(Call call, uint64_t object, Describe&& describe) {
    control.record(call, object, control.recording() ? std::string(describe()) : std::string());
  }
  void record(Call call, uint64_t object) { control.record(call, object, {}); }
  bool removed() const { return control.removed_reason() != Status::ok; }

  TestControl control;
  std::shared_ptr<const ProgramLibrary> programs;
  WorkerPool pool;
  // Whether draws run on eight lanes where their pixel programs have that form.
  bool wide_lanes;
};

// A new object id, unique in the process.
uint64_t next_object_id();

}  // namespace host::gpu
