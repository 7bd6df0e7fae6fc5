#include "host/win/drop_target.h"

#include <cctype>
#include <mutex>

#include "host/win/backend.h"
#include "host/win/window_registry.h"

namespace host::win {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<std::string> local_path(std::string_view uri) {
  constexpr std::string_view scheme = "file:";
  if (uri.size() < scheme.size()) return std::nullopt;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
  std::string_view rest = uri.substr(scheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::optional<std::string> path = percent_decoded(rest);
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace

base::Result<void> register_drag_drop(WindowHandle window, std::shared_ptr<DropTarget> target) {
  if (!target) return base::Error("no drop target");
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  if (record->message_only) return base::Error("a message-only window takes no drops");
  {
    std::lock_guard lock(record->mutex);
    if (record->drop_target) return base::Error("the window already has a drop target");
    record->drop_target = std::move(target);
  }
  detail::backend()->set_drop_aware(*record, true);
  return {};
}

base::Result<void> revoke_drag_drop(WindowHandle window) {
  auto record = detail::find_own_window(window);
  if (!record) return base::Error("not a window of this thread");
  std::shared_ptr<DropTarget> released;
  {
    std::lock_guard lock(record->mutex);
    if (!record->drop_target) return base::Error("the window has no drop target");
    released = std::exchange(record->drop_target, nullptr);
  }
  detail::backend()->set_drop_aware(*record, false);
  return {};
}

std::shared_ptr<DropTarget> drop_target(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record) return nullptr;
  std::lock_guard lock(record->mutex);
  return record->drop_target;
}

std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < uri_list.size()) {
    size_t end = uri_list.find('\n', at);
    if (end == std::string_view::npos) end = uri_list.size();
    std::string_view line = uri_list.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (std::optional<std::string> path = local_path(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace host::win
