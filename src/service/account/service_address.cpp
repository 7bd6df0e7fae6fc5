#include "src/service/account/service_address.h"

#include <cstdlib>

#include "base/ascii.h"
#include "base/log.h"
#include "src/service/account/log_target.h"
#include "src/core/config/site_url.h"
#include "src/core/deployment/deployment.h"

namespace kivora::account {

bool is_web_address(std::string_view address) {
  const size_t separator = address.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string_view scheme = address.substr(0, separator);
  if (!base::equal_ignoring_ascii_case(scheme, "http") && !base::equal_ignoring_ascii_case(scheme, "https")) {
    return false;
  }
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  std::string_view authority = address.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  return !authority.empty() && authority.front() != ':';
}

std::string deployment_address(const char* variable, std::string_view built_in) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::string(built_in);
  if (!config::is_allowed_site_url(value)) {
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
