#include "src/core/digest/sha256.h"

#include <openssl/sha.h>

namespace kivora::digest {

Sha256 sha256(std::string_view bytes) {
  Sha256 digest{};
  ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  return digest;
}

std::string short_sha256_hex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  Sha256 digest = sha256(bytes);
  std::string out;
  for (size_t i = 0; i < 8; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace kivora::digest
