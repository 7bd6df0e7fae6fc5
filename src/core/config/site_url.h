#pragma once

#include <string_view>

namespace kivora::config {

// Whether the service may be reached at this address. The bearer token and the update feed
// travel to it, so only https will do, and plain http only for a loopback host
// ("localhost", 127.0.0.0/8, [::1]), where the tests and the demo service run.
bool is_allowed_site_url(std::string_view url);

}  // namespace kivora::config
