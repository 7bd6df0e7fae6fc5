#include "src/service/net/check_status.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "src/service/net/errors.h"
#include "src/service/net/status_text.h"

namespace kivora::net {

namespace {

bool visible_or_tab(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7E);
  });
}

}  // namespace

base::Result<void> check_status(const ResponseHead& head) {
  const uint16_t status = head.status;
  if (status >= 200 && status <= 299) return {};
  if (status == 401 || status == 403) return locked_error();
  if (status == 404) return not_found_error();
  if (status == 429 || status == 503) {
    std::optional<uint64_t> after;
    if (auto value = head.headers.get("retry-after")) after = parse_retry_after(*value);
    return busy_error(status, after);
  }
  if (status == 408 || status < 400 || status > 499) return status_error(status);
  return permanent_error("HTTP " + status_text(status));
}

std::optional<uint64_t> parse_retry_after(std::string_view value) {
  if (!visible_or_tab(value)) return std::nullopt;
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  uint64_t seconds = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return seconds;
}

std::optional<std::string> visible_header_value(std::optional<std::string_view> value) {
  if (!value || !visible_or_tab(*value)) return std::nullopt;
  return std::string(*value);
}

}  // namespace kivora::net
