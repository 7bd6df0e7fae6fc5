#include "host/gpu/test_control.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace host::gpu {

const char* call_name(Call call) {
  static constexpr const char* names[] = {
      "create_texture",
      "create_buffer",
      "create_shader_resource_view",
      "create_render_target_view",
      "create_depth_stencil_view",
      "create_sampler_state",
      "create_blend_state",
      "create_depth_stencil_state",
      "create_rasterizer_state",
      "create_vertex_shader",
      "create_pixel_shader",
      "map",
      "update_subresource",
      "copy_resource",
      "copy_subresource_region",
      "clear_render_target_view",
      "clear_depth_stencil_view",
      "clear_view",
      "discard_view",
      "draw_instanced",
      "set_render_targets",
      "set_blend_state",
      "set_depth_stencil_state",
      "set_rasterizer_state",
      "set_viewports",
      "set_scissor_rects",
      "set_shaders",
      "set_constant_buffers",
      "set_shader_resources",
      "set_samplers",
      "clear_state",
      "flush",
      "begin_event",
      "end_event",
      "create_composition_device",
      "create_composition_target",
      "create_composition_visual",
      "composition_commit",
  };
  static_assert(std::size(names) == static_cast<size_t>(Call::count_));
  return names[static_cast<size_t>(call)];
}

void TestControl::inject(Call call, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back({call, fault});
}

void TestControl::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> TestControl::take_fault(Call call) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->call != call) continue;
    if (it->fault.skip > 0) {
      --it->fault.skip;
      return std::nullopt;
    }
    Fault due = it->fault;
    if (--it->fault.times == 0) faults_.erase(it);
    return due;
  }
  return std::nullopt;
}

namespace {

// How many devices the removal switches have removed in this process.
std::atomic<uint64_t> switched_removals{0};

std::optional<uint64_t> positive_number(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return std::nullopt;
  const std::string_view digits(text);
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

TestControl::TestControl() {
  const std::optional<uint64_t> at_present = positive_number(kRemoveAtPresentVariable);
  if (!at_present) return;
  if (switched_removals.load() < positive_number(kRemovalsVariable).value_or(1)) remove_at_present(*at_present);
}

void TestControl::remove_at_present(uint64_t count) { presents_until_removal_.store(count); }

void TestControl::note_present() {
  uint64_t left = presents_until_removal_.load();
  while (left != 0 && !presents_until_removal_.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return;
  switched_removals.fetch_add(1);
  remove_device(Status::device_removed);
}

void TestControl::remove_device(Status reason) {
  uint32_t expected = 0;
  if (!removed_.compare_exchange_strong(expected, static_cast<uint32_t>(reason), std::memory_order_acq_rel)) return;
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners.swap(listeners_);
  }
  for (auto& listener : listeners) listener.notify();
}

uint64_t TestControl::add_removal_listener(base::UniqueFunction<void()> listener) {
  std::lock_guard lock(mutex_);
  uint64_t cookie = next_cookie_++;
  if (removed_.load(std::memory_order_acquire) == 0) listeners_.push_back({cookie, std::move(listener)});
  return cookie;
}

void TestControl::remove_removal_listener(uint64_t cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.cookie == cookie; });
}

void TestControl::record(Call call, uint64_t object, std::string detail) {
  std::lock_guard lock(mutex_);
  ++counts_[static_cast<size_t>(call)];
  if (recording_.load(std::memory_order_relaxed)) calls_.push_back({call, object, std::move(detail)});
}

std::vector<LoggedCall> TestControl::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

uint64_t TestControl::count(Call call) const {
  std::lock_guard lock(mutex_);
  return counts_[static_cast<size_t>(call)];
}

void TestControl::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  for (auto& c : counts_) c = 0;
}

}  // namespace host::gpu
