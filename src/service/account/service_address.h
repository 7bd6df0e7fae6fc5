#pragma once

// The service's addresses that are deployment values. Like site_url, they must be https, or
// http on this machine's loopback only (config::is_allowed_site_url).

#include <string>
#include <string_view>

namespace kivora::account {

// An address with the scheme http or https (any letter case), a host, and no blanks or
// control characters.
bool is_web_address(std::string_view address);

// The built-in value, or the environment variable's value when that is set and allowed; a
// value that is not allowed is ignored with a Warn line.
std::string deployment_address(const char* variable, std::string_view built_in);

// Where the account requests go: the sign-in origin (KIVORA_SIGNIN_URL over the deployment
// value) without trailing "/".
std::string signin_base_url();

}  // namespace kivora::account
