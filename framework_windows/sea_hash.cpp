#include "framework_windows/sea_hash.h"

#include <array>
#include <cstring>

namespace brix_windows {

namespace {

constexpr uint64_t kSeaHashPrime = 0x6eed0e9da4d94a4fULL;

uint64_t diffuse(uint64_t x) {
  x *= kSeaHashPrime;
  x ^= (x >> 32) >> (x >> 60);
  return x * kSeaHashPrime;
}

// Up to eight bytes as a little-endian number.
uint64_t read_word(std::string_view bytes) {
  uint64_t word = 0;
  for (size_t i = bytes.size(); i > 0; --i) word = (word << 8) | static_cast<uint8_t>(bytes[i - 1]);
  return word;
}

}  // namespace

uint64_t sea_hash(std::string_view bytes) {
  std::array<uint64_t, 4> lanes = {0x16f11fe89b0d677cULL, 0xb480a793d8e6c86cULL, 0x6fe2e5aaf078ebc9ULL,
                                   0x14f994a4c5259381ULL};
  size_t at = 0;
  for (; at + 32 <= bytes.size(); at += 32) {
    for (size_t lane = 0; lane < 4; ++lane)
      lanes[lane] = diffuse(lanes[lane] ^ read_word(bytes.substr(at + lane * 8, 8)));
  }
  // The tail goes to the lanes in turn, the last word zero-padded.
  for (size_t lane = 0; at < bytes.size(); ++lane, at += 8) {
    lanes[lane] = diffuse(lanes[lane] ^ read_word(bytes.substr(at, 8)));
  }
  uint64_t a = lanes[0] ^ lanes[1];
  uint64_t c = lanes[2] ^ lanes[3];
  return diffuse(a ^ c ^ static_cast<uint64_t>(bytes.size()));
}

}  // namespace brix_windows
