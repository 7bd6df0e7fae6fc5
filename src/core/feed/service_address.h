#pragma once

#include <string>
#include <string_view>

namespace kivora::sync {

// Whether the host, trimmed of white space and compared without regard to ASCII letter case,
// is one of the service's own hosts (a deployment value).
bool is_service_host(std::string_view host);

// The service keeps its images and icons under "/images/" and "/favicon/" on its own hosts,
// which may change between deployments; such an address is stored as its path alone, so
// that it is resolved against the current site when it is fetched. The address must begin
// with exactly "https://" or "http://" and have a "/" after the host (the host cut at its
// first ":"); the result is the path without query and fragment. Any other text comes back
// unchanged, so a second pass changes nothing.
std::string relative_asset_url(std::string_view address);

// The address of the service's bundle for a language as config.json stores it ("en",
// "zh-CN", "ja"): site_url, one "/", then "feeds/thumb.json", with "zh-CN/" or "ja/" before
// "thumb.json" for those two languages.
std::string bundle_url(std::string_view site_url, std::string_view language);

}  // namespace kivora::sync
