#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/shell/registry.h"

namespace kivora::platform {

using host::shell::RegistryRoot;

// A string value of the registry, or nothing when it is missing, of another type, or
// longer than 1023 UTF-16 units (the reader's buffer).
std::optional<std::string> read_registry_string(RegistryRoot root, std::string_view subkey, std::string_view name);

// The operating system's build number, read once per process ("CurrentBuildNumber" under
// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Windows NT\CurrentVersion"); 0 when it cannot be
// read or is not a number.
uint32_t os_build_number();

// Reads and parses the build number: white space trimmed, decimal digits after an optional
// "+"; 0 otherwise.
uint32_t read_os_build();

}  // namespace kivora::platform
