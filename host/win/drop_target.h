#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/win/types.h"
#include "host/win/uri_list.h"

// Files dragged onto a window from other programs (XDND under X11). A window that registers
// a target hears each drag that enters it; the target's calls run on the window's thread.
namespace host::win {

enum class DropEffect : uint8_t { none = 0, copy = 1 };

// What a drag offers.
struct DragData {
  // The drag offers a list of files.
  bool offers_files = false;
  // Reading the offered list failed: why. `files` is then empty.
  std::optional<std::string> files_error{};
  // The local paths of the offered files, in the source's order.
  std::vector<std::string> files{};
};

// Points are in screen coordinates (device pixels).
class DropTarget {
 public:
  virtual ~DropTarget() = default;
  virtual DropEffect drag_enter(const DragData& data, Point screen) = 0;
  virtual DropEffect drag_over(Point screen) = 0;
  virtual void drag_leave() = 0;
  virtual DropEffect drop(const DragData& data, Point screen) = 0;
};

// Fails for a window of another thread, a message-only window, or one that has a target.
base::Result<void> register_drag_drop(WindowHandle window, std::shared_ptr<DropTarget> target);
// Fails when the window has no target.
base::Result<void> revoke_drag_drop(WindowHandle window);
// The window's target, if any (any thread).
std::shared_ptr<DropTarget> drop_target(WindowHandle window);

}  // namespace host::win
