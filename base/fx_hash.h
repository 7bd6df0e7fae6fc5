#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace base {

// A fast, non-cryptographic hash for keys the program makes itself (ids, indices, short
// names). Not for keys an outsider can choose freely.
class FxHasher {
 public:
  void add_word(uint64_t word) { hash_ = (std::rotl(hash_, 5) ^ word) * kSeed; }

  void add_bytes(std::string_view bytes) {
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size >= 8) {
      uint64_t word;
      std::memcpy(&word, data, 8);
      add_word(word);
      data += 8;
      size -= 8;
    }
    if (size >= 4) {
      uint32_t word;
      std::memcpy(&word, data, 4);
      add_word(word);
      data += 4;
      size -= 4;
    }
    for (; size > 0; --size, ++data) add_word(static_cast<uint8_t>(*data));
  }

  uint64_t finish() const { return hash_; }

 private:
  static constexpr uint64_t kSeed = 0x51'7c'c1'b7'27'22'0a'95ULL;
  uint64_t hash_ = 0;
};

template <class T>
struct FxHash {
  size_t operator()(const T& value) const
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  {
    FxHasher hasher;
    hasher.add_word(static_cast<uint64_t>(value));
    return hasher.finish();
  }
};

template <>
struct FxHash<std::string> {
  using is_transparent = void;
  size_t operator()(std::string_view value) const {
    FxHasher hasher;
    hasher.add_bytes(value);
    hasher.add_word(0xff);  // so that "a" + "b" and "ab" differ when hashes are combined
    return hasher.finish();
  }
};

template <class K, class V>
using FxHashMap = std::unordered_map<K, V, FxHash<K>>;

template <class K>
using FxHashSet = std::unordered_set<K, FxHash<K>>;

}  // namespace base
