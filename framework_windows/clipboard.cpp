#include "framework_windows/clipboard.h"

#include "base/log.h"
#include "framework_windows/clipboard_codec.h"
#include "framework_windows/log_targets.h"
#include "host/shell/png_encoding.h"
#include "host/win/clipboard.h"

namespace brix_windows {

void write_clipboard(host::win::WindowHandle owner, brix::ClipboardContent content) {
  ClipboardOffer offer = clipboard_offer(
      content, [](brix::ImageFormat, std::string_view bytes) { return host::shell::reencode_as_png(bytes); });
  for (const std::string& warning : offer.warnings) LOG_WARN(kClipboardLog, "{}", warning);
  std::vector<host::win::ClipboardTargetData> targets;
  for (ClipboardFormat& format : offer.formats)
    targets.push_back(host::win::ClipboardTargetData{std::move(format.target), std::move(format.bytes)});
  if (base::Result<void> set = host::win::set_clipboard(owner, std::move(targets)); !set.ok())
    LOG_ERROR(kClipboardLog, "Failed to write to clipboard: {}", set.error().to_string());
}

std::optional<brix::ClipboardContent> read_clipboard() {
  base::Result<std::unique_ptr<host::win::ClipboardReading>> opened = host::win::open_clipboard();
  if (!opened.ok()) {
    LOG_ERROR(kClipboardLog, "Failed to open clipboard: {}", opened.error().to_string());
    return std::nullopt;
  }
  host::win::ClipboardReading& reading = **opened;
  std::optional<brix::ClipboardContent> content =
      read_clipboard_targets(reading.targets(), [&](std::string_view target) { return reading.read(target); });
  if (!content) {
    for (const std::string& target : reading.targets())
      LOG_WARN(kClipboardLog, "Try to paste with unsupported clipboard format: {}.", target);
  }
  return content;
}

}  // namespace brix_windows
