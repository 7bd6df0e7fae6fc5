#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_function.h"
#include "host/gpu/status.h"

// The device's test hooks: injected failures, device removal, the annotation status and the
// record of calls. Every member is safe to call from any thread.
namespace host::gpu {

enum class Call : uint8_t {
  create_texture,
  create_buffer,
  create_shader_resource_view,
  create_render_target_view,
  create_depth_stencil_view,
  create_sampler_state,
  create_blend_state,
  create_depth_stencil_state,
  create_rasterizer_state,
  create_vertex_shader,
  create_pixel_shader,
  map,
  update_subresource,
  copy_resource,
  copy_subresource_region,
  clear_render_target_view,
  clear_depth_stencil_view,
  clear_view,
  discard_view,
  draw_instanced,
  set_render_targets,
  set_blend_state,
  set_depth_stencil_state,
  set_rasterizer_state,
  set_viewports,
  set_scissor_rects,
  set_shaders,
  set_constant_buffers,
  set_shader_resources,
  set_samplers,
  clear_state,
  flush,
  begin_event,
  end_event,
  // Composition made on the device.
  create_composition_device,
  create_composition_target,
  create_composition_visual,
  composition_commit,
  count_,
};

const char* call_name(Call call);

// One injected failure: after `skip` matching calls have passed, the next `times` calls fail
// with `status`, or, with `no_object`, succeed without returning an object.
struct Fault {
  Status status = Status::fail;
  bool no_object = false;
  uint32_t skip = 0;
  uint32_t times = 1;
};

struct LoggedCall {
  Call call;
  uint64_t object = 0;  // the object the call made or acted on, when there is one
  std::string detail;
  friend bool operator==(const LoggedCall&, const LoggedCall&) = default;
};

// End-to-end tests of a whole program reach device loss through the environment: with
// KIVORA_GPU_REMOVE_AT_PRESENT=N each device is removed at the Nth frame a window presents on
// it, until KIVORA_GPU_REMOVALS devices (1 when unset) have been removed that way in the
// process.
inline constexpr const char* kRemoveAtPresentVariable = "KIVORA_GPU_REMOVE_AT_PRESENT";
inline constexpr const char* kRemovalsVariable = "KIVORA_GPU_REMOVALS";

class TestControl {
 public:
  // Reads the removal switches above.
  TestControl();

  void inject(Call call, Fault fault);
  void clear_faults();
  // The fault for this call, when one is due; counts the call against pending faults.
  std::optional<Fault> take_fault(Call call);

  // Removes the device: later creates fail, Map fails and draws are dropped, and every
  // registered listener is called once, on the calling thread. The first reason given is kept.
  void remove_device(Status reason);
  // Listeners for the device's removal; the cookie unregisters one. A listener registered after
  // the removal is not called.
  uint64_t add_removal_listener(base::UniqueFunction<void()> listener);
  // Removes the device (reason device_removed) at its `count`th present from now; 0 never.
  void remove_at_present(uint64_t count);
  // Counts a frame a window presented on the device.
  void note_present();
  void remove_removal_listener(uint64_t cookie);
  // Status::ok while the device works.
  Status removed_reason() const { return static_cast<Status>(removed_.load(std::memory_order_acquire)); }

  void set_annotation_status(int32_t status) { annotation_status_.store(status); }
  int32_t annotation_status() const { return annotation_status_.load(); }
  // Whether the immediate context answers for its extended interface and its annotation
  // interface.
  void set_context1_available(bool available) { context1_.store(available); }
  bool context1_available() const { return context1_.load(); }
  void set_annotation_available(bool available) { annotation_.store(available); }
  bool annotation_available() const { return annotation_.load(); }

  // Counts every call; keeps the details of each only while recording is on.
  void record(Call call, uint64_t object, std::string detail);
  void set_recording(bool on) { recording_.store(on); }
  bool recording() const { return recording_.load(std::memory_order_relaxed); }
  std::vector<LoggedCall> calls() const;
  uint64_t count(Call call) const;
  void clear_calls();

 private:
  struct Pending {
    Call call;
    Fault fault;
  };
  mutable std::mutex mutex_;
  std::vector<Pending> faults_;
  struct Listener {
    uint64_t cookie;
    base::UniqueFunction<void()> notify;
  };
  std::vector<Listener> listeners_;
  uint64_t next_cookie_ = 1;
  std::vector<LoggedCall> calls_;
  uint64_t counts_[static_cast<size_t>(Call::count_)] = {};
  std::atomic<uint32_t> removed_{0};
  std::atomic<uint64_t> presents_until_removal_{0};  // 0: no removal is due
  std::atomic<int32_t> annotation_status_{0};
  std::atomic<bool> context1_{true};
  std::atomic<bool> annotation_{true};
  std::atomic<bool> recording_{false};
};

}  // namespace host::gpu
