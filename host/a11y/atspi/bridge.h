#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "host/a11y/adapter.h"

namespace host::a11y {

// One window as the bridge reaches it. Only wake runs off the main thread.
class WindowLink {
 public:
  virtual ~WindowLink() = default;
  // Any thread: asks the window's thread to call Bridge::serve soon; false when it cannot.
  virtual bool wake() = 0;
  // Sends the window its root request, which activates its adapter the first time; answers
  // whether the window has a tree to publish.
  virtual bool request_root() = 0;
  // Runs `read` with the window's adapter; false when it has none or it is in use.
  virtual bool visit(const std::function<void(Adapter&)>& read) = 0;
  // Where the window's drawable area starts on the screen, in device pixels; none when unknown.
  virtual std::optional<std::pair<int32_t, int32_t>> screen_origin() = 0;
};

// The process's side of the desktop's accessibility bus: it joins the bus when one runs,
// registers the application with the registry and answers tools' questions about each
// window's tree. Tools' questions arrive on a thread of their own, the bus thread. There the
// windows' callbacks are called: a question that reads a window's tree activates the window
// first, a tool's ask that a node act goes to the window's action callback and is answered at
// once, and when the bus goes away every active window is deactivated. Every other question
// waits for the main thread, where serve answers it. Nothing of a window's tree is read before
// a tool asks for it.
class Bridge {
 public:
  // The process's bridge, started by the first caller and ended when the last holder drops
  // it. Main thread.
  static std::shared_ptr<Bridge> shared();

  virtual ~Bridge() = default;
  // Publishes the window (replacing what it published before under that id) and forgets it.
  virtual void add_window(uint64_t window, std::unique_ptr<WindowLink> link,
                          std::shared_ptr<ToolCallbacks> callbacks) = 0;
  virtual void remove_window(uint64_t window) = 0;
  // Answers every question waiting, in the order they came.
  virtual void serve() = 0;
  // Tells tools of a change in the window's tree (the adapter's event sink).
  virtual void raise(uint64_t window, const Event& event) = 0;
};

}  // namespace host::a11y
