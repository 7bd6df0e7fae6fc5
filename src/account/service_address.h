#pragma once

// The service's addresses that are deployment values, and the rule every address of the
// service must keep: https, or http on this machine's loopback only.

#include <string>
#include <string_view>

namespace kivora::account {

// Whether the host (as an address writes it: "localhost", "127.0.0.1", "[::1]") names this
// machine. ASCII letters are compared without regard to case.
bool is_loopback_host(std::string_view host);

// An address with the scheme http or https (any letter case) and a host.
bool is_web_address(std::string_view address);

// An https address, or an http address of a loopback host.
bool is_secure_service_address(std::string_view address);

// The built-in value, or the environment variable's value when that is set and passes
// is_secure_service_address; a value that does not pass is ignored with a Warn line.
std::string deployment_address(const char* variable, std::string_view built_in);

// Where the account requests go: the sign-in origin (KIVORA_SIGNIN_URL over the deployment
// value) without trailing "/".
std::string signin_base_url();

}  // namespace kivora::account
