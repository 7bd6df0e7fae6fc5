#pragma once

#include <string>

namespace kivora::account {

// The name the sign-in gives the device: "kivora for Windows ({})" with the COMPUTERNAME
// environment variable when it is set, not empty and valid UTF-8; "kivora for Windows"
// otherwise.
std::string device_name();

}  // namespace kivora::account
