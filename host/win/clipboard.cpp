#include "host/win/clipboard.h"

#include "host/win/backend.h"
#include "host/win/window_registry.h"

namespace host::win {

namespace {

class CopiedClipboardReading final : public ClipboardReading {
 public:
  explicit CopiedClipboardReading(std::vector<ClipboardTargetData> content) : content_(std::move(content)) {
    for (const ClipboardTargetData& data : content_) targets_.push_back(data.target);
  }
  const std::vector<std::string>& targets() const override { return targets_; }
  std::optional<std::string> read(std::string_view target) override {
    for (const ClipboardTargetData& data : content_)
      if (data.target == target) return data.bytes;
    return std::nullopt;
  }

 private:
  std::vector<ClipboardTargetData> content_;
  std::vector<std::string> targets_;
};

}  // namespace

base::Result<void> set_clipboard(WindowHandle owner, std::vector<ClipboardTargetData> targets) {
  auto record = detail::find_own_window(owner);
  if (!record) return base::Error("not a window of this thread");
  return detail::backend()->set_clipboard(*record, std::move(targets));
}

base::Result<std::unique_ptr<ClipboardReading>> open_clipboard() { return detail::backend()->open_clipboard(); }

std::unique_ptr<ClipboardReading> clipboard_reading_of(std::vector<ClipboardTargetData> content) {
  return std::make_unique<CopiedClipboardReading>(std::move(content));
}

namespace detail {

base::Result<void> HeadlessBackend::set_clipboard(WindowRecord&, std::vector<ClipboardTargetData> targets) {
  std::lock_guard lock(clipboard_mutex_);
  clipboard_ = std::move(targets);
  return {};
}

base::Result<std::unique_ptr<ClipboardReading>> HeadlessBackend::open_clipboard() {
  std::lock_guard lock(clipboard_mutex_);
  return clipboard_reading_of(clipboard_);
}

}  // namespace detail

}  // namespace host::win
