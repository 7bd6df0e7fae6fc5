#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivora::digest {

using Sha256 = std::array<uint8_t, 32>;

// The SHA-256 digest of the bytes.
Sha256 sha256(std::string_view bytes);

// The first 8 bytes of the SHA-256 digest as 16 hexadecimal digits, a to f in lower case:
// the short names of cached images and imported feeds.
std::string short_sha256_hex(std::string_view bytes);

}  // namespace kivora::digest
