#include "src/core/config/site_url.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "base/ascii.h"

namespace kivora::config {
namespace {

constexpr std::string_view kSchemeEnd = "://";

// The host of the address's authority, without user information, port or the brackets of
// an IPv6 literal; empty when there is none.
std::string_view host_of(std::string_view authority) {
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return {};
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return {};
    return authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool is_loopback_host(std::string_view host) {
  if (base::equal_ignoring_ascii_case(host, "localhost")) return true;
  std::string text(host);
  in_addr v4;
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

bool is_allowed_site_url(std::string_view url) {
  auto scheme_end = url.find(kSchemeEnd);
  if (scheme_end == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, scheme_end);
  std::string_view rest = url.substr(scheme_end + kSchemeEnd.size());
  std::string_view host = host_of(rest.substr(0, rest.find_first_of("/?#")));
  if (host.empty()) return false;
  if (base::equal_ignoring_ascii_case(scheme, "https")) return true;
  return base::equal_ignoring_ascii_case(scheme, "http") && is_loopback_host(host);
}

}  // namespace kivora::config
