#pragma once

#include <string>
#include <string_view>

namespace kivora::telemetry {

// Where reports go: the statistics endpoint of the deployment (KIVORA_STATS_URL over the
// built-in one) when site_url is the service's own site, with or without "www." (trimmed,
// trailing "/" removed, ASCII letter case ignored); otherwise site_url followed by
// "/api/telemetry".
std::string telemetry_endpoint(std::string_view site_url);

}  // namespace kivora::telemetry
