#include "src/service/telemetry/endpoint.h"

#include "base/ascii.h"
#include "src/service/account/service_address.h"
#include "src/core/deployment/deployment.h"

namespace kivora::telemetry {

namespace {

// The site address of the deployment in its two spellings: the bare domain and "www.".
bool is_own_site(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  std::string_view site = deployment::site_url;
  while (site.ends_with('/')) site.remove_suffix(1);
  if (!site.starts_with(kScheme)) return base::equal_ignoring_ascii_case(address, site);
  std::string_view host = site.substr(kScheme.size());
  if (host.starts_with("www.")) host.remove_prefix(4);
  const std::string bare = std::string(kScheme) + std::string(host);
  const std::string www = std::string(kScheme) + "www." + std::string(host);
  return base::equal_ignoring_ascii_case(address, bare) || base::equal_ignoring_ascii_case(address, www);
}

}  // namespace

std::string telemetry_endpoint(std::string_view site_url) {
  std::string_view rest = base::trim_ascii_whitespace(site_url);
  while (rest.ends_with('/')) rest.remove_suffix(1);
  if (is_own_site(rest)) return account::deployment_address("KIVORA_STATS_URL", deployment::stats_url);
  return std::string(rest) + "/api/telemetry";
}

}  // namespace kivora::telemetry
