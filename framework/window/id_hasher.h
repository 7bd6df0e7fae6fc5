#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace brix {

// The hasher of the framework's id-keyed maps and element paths. Its values are stable
// across runs and builds, so that an element path's running hash can be carried from one
// frame to the next and compared. Bytes are folded 16 at a time with a wide multiply.
class IdHasher {
 public:
  IdHasher() = default;
  explicit IdHasher(uint64_t seed) : state_(seed) {}

  void write(uint64_t number) { state_ = (state_ + number) * kMultiplier; }

  void write_bytes(std::string_view bytes) { write(fold_bytes(bytes)); }

  // Text is its bytes and a terminator, so that adjacent texts cannot shift into each other.
  void write_text(std::string_view text) {
    write_bytes(text);
    write(0xff);
  }

  uint64_t finish() const { return std::rotl(state_, 26); }

  // finish(seed, then `number`): the hash of one word with a seed.
  static uint64_t hash_word(uint64_t word, uint64_t seed = 0) {
    IdHasher hasher(seed);
    hasher.write(word);
    return hasher.finish();
  }

 private:
  static constexpr uint64_t kMultiplier = 0xf1357aea2e62a9c5ULL;
  static constexpr uint64_t kSeed0 = 0x243f6a8885a308d3ULL;
  static constexpr uint64_t kSeed1 = 0x13198a2e03707344ULL;
  static constexpr uint64_t kSeed2 = 0xa4093822299f31d0ULL;

  static uint64_t fold(uint64_t a, uint64_t b) {
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }
  static uint64_t load64(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;  // little-endian host
  }
  static uint32_t load32(const char* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
  }
  static uint64_t fold_bytes(std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    uint64_t s0 = kSeed0;
    uint64_t s1 = kSeed1;
    if (n <= 16) {
      if (n >= 8) {
        s0 ^= load64(p);
        s1 ^= load64(p + n - 8);
      } else if (n >= 4) {
        s0 ^= load32(p);
        s1 ^= load32(p + n - 4);
      } else if (n > 0) {
        s0 ^= static_cast<uint8_t>(p[0]);
        s1 ^= static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) * 256 + static_cast<uint8_t>(p[n / 2]);
      }
    } else {
      size_t offset = 0;
      while (n - offset > 16) {
        uint64_t t = fold(s0 ^ load64(p + offset), kSeed2 ^ load64(p + offset + 8));
        s0 = s1;
        s1 = t;
        offset += 16;
      }
      s0 ^= load64(p + n - 16);
      s1 ^= load64(p + n - 8);
    }
    return fold(s0, s1) ^ n;
  }

  uint64_t state_ = 0;
};

}  // namespace brix
