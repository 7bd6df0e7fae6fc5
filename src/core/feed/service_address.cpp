#include "src/core/feed/service_address.h"

#include <algorithm>

#include "base/ascii.h"
#include "src/core/deployment/deployment.h"

namespace kivora::sync {
namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// The text after an exact, lower-case "https://" or "http://".
bool strip_web_scheme(std::string_view& address) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (address.starts_with(scheme)) {
      address.remove_prefix(scheme.size());
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_service_host(std::string_view host) {
  host = trim(host);
  return std::any_of(deployment::service_hosts.begin(), deployment::service_hosts.end(),
                     [&](std::string_view known) { return base::equal_ignoring_ascii_case(host, known); });
}

std::string relative_asset_url(std::string_view address) {
  std::string_view rest = address;
  if (!strip_web_scheme(rest)) return std::string(address);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::string(address);
  std::string_view host = rest.substr(0, slash);
  if (!is_service_host(host.substr(0, host.find(':')))) return std::string(address);
  std::string_view path = rest.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.starts_with("/images/") && !path.starts_with("/favicon/")) return std::string(address);
  return std::string(path);
}

std::string bundle_url(std::string_view site_url, std::string_view language) {
  std::string_view folder = language == "zh-CN" || language == "ja" ? language : std::string_view();
  while (site_url.ends_with('/')) site_url.remove_suffix(1);
  std::string url(site_url);
  url += "/feeds/";
  if (!folder.empty()) {
    url += folder;
    url += '/';
  }
  url += "thumb.json";
  return url;
}

}  // namespace kivora::sync
