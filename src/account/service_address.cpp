#include "src/account/service_address.h"

#include <cstdlib>

#include "base/ascii.h"
#include "base/log.h"
#include "src/account/log_target.h"
#include "src/deployment/deployment.h"

namespace kivora::account {

namespace {

struct Parts {
  std::string_view scheme;
  std::string_view host;
};

// Splits "scheme://[user@]host[:port][/...]"; an empty host when the text is no such address.
Parts split(std::string_view address) {
  const size_t separator = address.find("://");
  if (separator == std::string_view::npos) return {};
  Parts parts{address.substr(0, separator), {}};
  std::string_view authority = address.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return {};
    parts.host = authority.substr(0, close + 1);
  } else {
    parts.host = authority.substr(0, authority.find(':'));
  }
  return parts;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// 127.x.y.z with four decimal parts.
bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const size_t dot = host.find('.');
    if (!all_digits(host.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host = host.substr(dot + 1);
  }
  return parts == 4;
}

bool has_plain_text(std::string_view address) {
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (base::equal_ignoring_ascii_case(host, "localhost") || host == "[::1]") return true;
  return host.starts_with("127.") && is_loopback_ipv4(host);
}

bool is_web_address(std::string_view address) {
  const Parts parts = split(address);
  const bool web_scheme = base::equal_ignoring_ascii_case(parts.scheme, "http") ||
                          base::equal_ignoring_ascii_case(parts.scheme, "https");
  return web_scheme && !parts.host.empty() && has_plain_text(address);
}

bool is_secure_service_address(std::string_view address) {
  if (!is_web_address(address)) return false;
  const Parts parts = split(address);
  return base::equal_ignoring_ascii_case(parts.scheme, "https") || is_loopback_host(parts.host);
}

std::string deployment_address(const char* variable, std::string_view built_in) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::string(built_in);
  if (!is_secure_service_address(value)) {
    LOG_WARN(kLogTarget, "{} ignored: it must be an https address, or http on the loopback", variable);
    return std::string(built_in);
  }
  return value;
}

std::string signin_base_url() {
  std::string base = deployment_address("KIVORA_SIGNIN_URL", deployment::signin_origin);
  while (base.ends_with('/')) base.pop_back();
  return base;
}

}  // namespace kivora::account
