#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/win/types.h"

// The clipboard other programs paste from (under X11 the CLIPBOARD selection): content as
// named targets of bytes, offered by one window and served from that window's thread loop
// until another program takes the clipboard.
namespace host::win {

struct ClipboardTargetData {
  std::string target;
  std::string bytes;
};

// Offers the targets, in this order, as the clipboard's content, replacing what was there;
// no targets empties it. `owner` is a window of the calling thread. Fails when the window
// system refuses the window the clipboard.
base::Result<void> set_clipboard(WindowHandle owner, std::vector<ClipboardTargetData> targets);

// The content on the clipboard when it was opened.
class ClipboardReading {
 public:
  virtual ~ClipboardReading() = default;
  // In the order its owner lists them; empty when nothing is on the clipboard.
  virtual const std::vector<std::string>& targets() const = 0;
  // None when the owner does not hand it out (in time).
  virtual std::optional<std::string> read(std::string_view target) = 0;
};

// A reading of content held in this process.
std::unique_ptr<ClipboardReading> clipboard_reading_of(std::vector<ClipboardTargetData> content);

// Fails when the window system cannot be reached.
base::Result<std::unique_ptr<ClipboardReading>> open_clipboard();

}  // namespace host::win
