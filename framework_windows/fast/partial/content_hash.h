#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

// SipHash over a byte stream, fed value by value: the partial present's content hash of a
// primitive's look. Compression and finalisation rounds are parameters so that the published
// reference vectors (two and four rounds) check the arithmetic; the content hash uses one and
// three, keyed with zeros.
namespace brix_windows {

template <int CompressionRounds, int FinalRounds>
class SipHasher {
 public:
  explicit SipHasher(uint64_t k0 = 0, uint64_t k1 = 0)
      : v0_(k0 ^ 0x736f6d6570736575ull),
        v1_(k1 ^ 0x646f72616e646f6dull),
        v2_(k0 ^ 0x6c7967656e657261ull),
        v3_(k1 ^ 0x7465646279746573ull) {}

  void write(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (; size >= 8; bytes += 8, size -= 8) {
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word |= uint64_t(bytes[i]) << (8 * i);
      append(word, 8);
    }
    for (; size > 0; ++bytes, --size) append(*bytes, 1);
  }
  void write_u8(uint8_t v) { write(&v, 1); }
  void write_u32(uint32_t v) { write_le(v); }
  void write_u64(uint64_t v) { write_le(v); }
  void write_f32(float v) { write_u32(std::bit_cast<uint32_t>(v)); }
  void write_bool(bool v) { write_u64(v ? 1 : 0); }
  void write_text(std::string_view text) {
    write(text.data(), text.size());
    write_u8(0xFF);
  }

  uint64_t finish() const {
    SipHasher h = *this;
    const uint64_t last = (uint64_t(length_ & 0xFF) << 56) | tail_;
    h.compress(last);
    h.v2_ ^= 0xFF;
    for (int i = 0; i < FinalRounds; ++i) h.round();
    return h.v0_ ^ h.v1_ ^ h.v2_ ^ h.v3_;
  }

 private:
  template <class T>
  void write_le(T v) {
    append(uint64_t(v), int(sizeof(T)));
  }
  // Adds the low `count` bytes of `v`, least significant first, to the stream.
  void append(uint64_t v, int count) {
    length_ += uint64_t(count);
    const int room = 8 - tail_bytes_;
    if (count < room) {
      tail_ |= v << (8 * tail_bytes_);
      tail_bytes_ += count;
      return;
    }
    compress(tail_ | (v << (8 * tail_bytes_)));
    const int left = count - room;
    tail_ = left > 0 ? v >> (8 * room) : 0;
    tail_bytes_ = left;
  }
  void compress(uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < CompressionRounds; ++i) round();
    v0_ ^= m;
  }
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;
  int tail_bytes_ = 0;
  uint64_t length_ = 0;
};

using ContentHasher = SipHasher<1, 3>;

}  // namespace brix_windows
