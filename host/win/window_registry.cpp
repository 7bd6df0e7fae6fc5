#include "host/win/window_registry.h"

#include <algorithm>
#include <atomic>
#include <shared_mutex>
#include <unordered_map>

#include "base/no_destructor.h"
#include "host/win/backend.h"
#include "host/win/input_method.h"
#include "host/win/thread_queue.h"

namespace host::win::detail {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<uint64_t, std::shared_ptr<WindowRecord>> by_handle;
  std::unordered_map<uint32_t, std::shared_ptr<WindowRecord>> by_x_window;
};

// Never destroyed: windows may still be looked up while threads end at exit.
Registry& registry() {
  static base::NoDestructor<Registry> r;
  return *r;
}

std::atomic<uint64_t> next_handle{1};

}  // namespace

WindowHandle next_window_handle() { return WindowHandle{next_handle.fetch_add(1)}; }

std::shared_ptr<WindowRecord> find_window(WindowHandle window) {
  auto& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.by_handle.find(window.value);
  return it == r.by_handle.end() ? nullptr : it->second;
}

std::shared_ptr<WindowRecord> find_own_window(WindowHandle window) {
  auto record = find_window(window);
  if (!record) return nullptr;
  auto queue = current_queue_if_any();
  if (!queue || queue->id() != record->thread) return nullptr;
  return record;
}

std::shared_ptr<WindowRecord> find_window_by_x(uint32_t x_window) {
  auto& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.by_x_window.find(x_window);
  return it == r.by_x_window.end() ? nullptr : it->second;
}

WindowHandle handle_by_x(uint32_t x_window) {
  auto record = find_window_by_x(x_window);
  return record ? record->handle : WindowHandle{};
}

std::vector<std::shared_ptr<WindowRecord>> all_windows() {
  auto& r = registry();
  std::shared_lock lock(r.mutex);
  std::vector<std::shared_ptr<WindowRecord>> out;
  out.reserve(r.by_handle.size());
  for (auto& [_, record] : r.by_handle) out.push_back(record);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return out;
}

std::vector<std::shared_ptr<WindowRecord>> windows_of_thread(ThreadId thread) {
  auto list = all_windows();
  std::erase_if(list, [&](auto& record) { return record->thread != thread; });
  return list;
}

void add_window(std::shared_ptr<WindowRecord> record) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  if (record->x_window) r.by_x_window[record->x_window] = record;
  r.by_handle[record->handle.value] = std::move(record);
}

void remove_window(WindowHandle window) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  auto it = r.by_handle.find(window.value);
  if (it == r.by_handle.end()) return;
  if (it->second->x_window) r.by_x_window.erase(it->second->x_window);
  r.by_handle.erase(it);
  lock.unlock();
  forget_composition(window);
}

void forget_thread_windows(ThreadId thread) {
  for (auto& record : windows_of_thread(thread)) {
    record->destroying = true;
    remove_window(record->handle);
    if (!record->message_only) backend()->destroy_surface(*record);
  }
}

bool can_paint(WindowHandle window) {
  auto record = find_window(window);
  return record && record->visible && !record->minimized && !record->destroying;
}

int64_t call_procedure(const WindowRecord& record, uint32_t message, uint64_t wparam, int64_t lparam) {
  return record.window_class->procedure(record.handle, message, wparam, lparam);
}

base::Result<int64_t> send_to_window(const std::shared_ptr<WindowRecord>& record, uint32_t message, uint64_t wparam,
                                     int64_t lparam) {
  auto queue = record->queue.lock();
  if (!queue) return base::Error("the window's thread has ended");
  return queue->call_on_thread([record, message, wparam, lparam]() -> int64_t {
    if (!find_window(record->handle)) return 0;
    return call_procedure(*record, message, wparam, lparam);
  });
}

void deliver_input(const WindowRecord& record, const Message& message) {
  if (auto queue = record.queue.lock()) (void)queue->push_input(message);
}

void run_on_window_thread(const WindowRecord& record, base::UniqueFunction<void()> work) {
  if (auto queue = record.queue.lock()) (void)queue->run_on_thread(std::move(work));
}

}  // namespace host::win::detail
