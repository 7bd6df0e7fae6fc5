#include "src/feeds/fetch/image_signature.h"

#include <cstdint>

namespace kivora::net {

namespace {

struct Signature {
  std::string_view bytes;
  // Bit i set: byte i may be anything.
  uint32_t any = 0;
};

using namespace std::string_view_literals;

constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n"sv},
    {"\xff\xd8\xff"sv},
    {"GIF89a"sv},
    {"GIF87a"sv},
    {"RIFF....WEBP"sv, 0b1111'0000},
    {"MM\0*"sv},
    {"II*\0"sv},
    {"DDS "sv},
    {"BM"sv},
    {"\0\0\1\0"sv},
    {"#?RADIANCE"sv},
    {"\0\0..ftypavif"sv, 0b1100},
    {"v/1\1"sv},
    {"qoif"sv},
    {"P1"sv},
    {"P2"sv},
    {"P3"sv},
    {"P4"sv},
    {"P5"sv},
    {"P6"sv},
    {"P7"sv},
    {"farbfeld"sv},
};

bool begins_with(std::string_view body, const Signature& signature) {
  if (body.size() < signature.bytes.size()) return false;
  for (std::size_t i = 0; i < signature.bytes.size(); ++i) {
    if ((signature.any >> i) & 1) continue;
    if (body[i] != signature.bytes[i]) return false;
  }
  return true;
}

}  // namespace

bool has_image_signature(std::string_view body) {
  for (const Signature& signature : kSignatures) {
    if (begins_with(body, signature)) return true;
  }
  return false;
}

bool looks_like_svg(std::string_view body) {
  // Decoding as UTF-8 first would change nothing: an ASCII byte is never part of another
  // character's sequence, so the replacement of invalid sequences neither makes nor breaks
  // an ASCII "<svg".
  return body.substr(0, kImageSniffBytes).find("<svg") != std::string_view::npos;
}

bool is_image_body(std::string_view body) { return has_image_signature(body) || looks_like_svg(body); }

}  // namespace kivora::net
