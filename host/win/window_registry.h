#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/unique_function.h"
#include "host/win/drop_target.h"
#include "host/win/types.h"
#include "host/win/window.h"

namespace host::win::detail {

class ThreadQueue;

struct WindowClassEntry {
  std::string name;
  WindowProc procedure;
  std::shared_ptr<const WindowIcon> icon;
};

// Everything the layer knows of one window. The flags may be read from any thread; the
// fields under `mutex` change on the owner thread and are read under the lock elsewhere.
struct WindowRecord {
  WindowHandle handle;
  ThreadId thread;
  std::weak_ptr<ThreadQueue> queue;
  std::shared_ptr<const WindowClassEntry> window_class;
  bool message_only = false;

  std::atomic<uintptr_t> user_data{0};
  std::atomic<bool> visible{false};
  std::atomic<bool> minimized{false};
  std::atomic<bool> maximized{false};
  std::atomic<bool> enabled{true};
  std::atomic<bool> destroying{false};

  mutable std::mutex mutex;
  std::string title;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  Rect bounds;         // client area, screen coordinates
  Rect normal_bounds;  // the bounds to go back to from maximized or minimized
  WindowHandle owner;
  uint32_t foreign_owner = 0;  // another program's X window it is transient for, when no own owner
  std::unordered_map<std::string, uintptr_t> props;
  std::shared_ptr<DropTarget> drop_target;
  bool app_drawn_frame = false;
  bool kept_at_bottom = false;  // sent to the bottom: stays below other windows until raised
  // Where a layered, transparent window still takes clicks.
  std::vector<Rect> input_region;
  std::vector<Rect> shape;   // where it shows; empty: everywhere
  bool shape_shown = false;  // the native window has a shape of its own

  std::atomic<bool> track_leave{false};  // one mouse_leave is wanted

  // The native surface (X11); zero for message-only and headless windows.
  uint32_t x_window = 0;
  uint32_t visual_id = 0;
  uint8_t depth = 0;

  Rect get_bounds() const {
    std::lock_guard lock(mutex);
    return bounds;
  }
  uint32_t get_ex_style() const {
    std::lock_guard lock(mutex);
    return ex_style;
  }
  bool top_level() const { return !message_only; }
};

std::shared_ptr<WindowRecord> find_window(WindowHandle window);
// The window when it exists and belongs to the calling thread.
std::shared_ptr<WindowRecord> find_own_window(WindowHandle window);
std::shared_ptr<WindowRecord> find_window_by_x(uint32_t x_window);
// The handle of the window behind an X window, or the empty handle when none is.
WindowHandle handle_by_x(uint32_t x_window);
std::vector<std::shared_ptr<WindowRecord>> all_windows();  // in creation order
std::vector<std::shared_ptr<WindowRecord>> windows_of_thread(ThreadId thread);
WindowHandle next_window_handle();
void add_window(std::shared_ptr<WindowRecord> record);
void remove_window(WindowHandle window);
// Drops the windows of a thread that ended, releasing their native surfaces unannounced.
void forget_thread_windows(ThreadId thread);

// Visible, not minimized and not being destroyed.
bool can_paint(WindowHandle window);

// The window system changed the window on its own: record it and tell the procedure.
// On the window's thread.
void note_native_bounds(WindowRecord& record, Rect bounds);
void note_native_state(WindowRecord& record, bool minimized, bool maximized);

// Calls the window's procedure on the calling thread (which must own it).
int64_t call_procedure(const WindowRecord& record, uint32_t message, uint64_t wparam, int64_t lparam);
// Calls the procedure on the window's own thread (at once when that is the calling thread).
base::Result<int64_t> send_to_window(const std::shared_ptr<WindowRecord>& record, uint32_t message,
                                     uint64_t wparam, int64_t lparam);
// Queues the message as input for the window's thread.
void deliver_input(const WindowRecord& record, const Message& message);
// Runs work on the window's thread (never synchronously).
void run_on_window_thread(const WindowRecord& record, base::UniqueFunction<void()> work);

}  // namespace host::win::detail
