#pragma once

#include <optional>

#include "framework/platform/clipboard_content.h"
#include "host/win/types.h"

namespace brix_windows {

// Puts the content on the system clipboard, held by `owner` (a window of this thread, whose
// loop then serves other programs). Failures and entries left out are logged.
void write_clipboard(host::win::WindowHandle owner, brix::ClipboardContent content);

// The clipboard's content; none when it cannot be opened or nothing on it can be read.
std::optional<brix::ClipboardContent> read_clipboard();

}  // namespace brix_windows
