#include "tools/demo_service/png.h"

#include <array>
#include <cassert>

#include <zlib.h>

namespace kivora::demo {

namespace {

void append_u32(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type);
  out.append(data);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  append_u32(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

std::string deflate_all(std::string_view raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  const int done = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                             Z_BEST_SPEED);
  assert(done == Z_OK);
  (void)done;
  out.resize(size);
  return out;
}

struct Rgb {
  uint8_t r, g, b;
};

constexpr std::array<Rgb, 8> kPalette = {{{0x1e, 0x3a, 0x5f},
                                          {0xe0, 0x7a, 0x5f},
                                          {0x3d, 0x40, 0x5b},
                                          {0x81, 0xb2, 0x9a},
                                          {0xf2, 0xcc, 0x8f},
                                          {0x6a, 0x4c, 0x93},
                                          {0x1b, 0x99, 0x8b},
                                          {0xed, 0x21, 0x7c}}};

uint8_t mix(uint8_t a, uint8_t b, uint32_t num, uint32_t den) {
  return static_cast<uint8_t>((a * (den - num) + b * num) / den);
}

}  // namespace

std::string encode_png(uint32_t width, uint32_t height, std::string_view rgb) {
  assert(rgb.size() == static_cast<size_t>(width) * height * 3);
  // Each row starts with its filter byte; 0 leaves the row as it is.
  std::string raw;
  raw.reserve((static_cast<size_t>(width) * 3 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(rgb.substr(static_cast<size_t>(y) * width * 3, static_cast<size_t>(width) * 3));
  }
  std::string header;
  append_u32(header, width);
  append_u32(header, height);
  header.append({'\x08', '\x02', '\0', '\0', '\0'});  // 8 bits, RGB, deflate, no filter set, no interlace

  std::string out("\x89PNG\r\n\x1a\n", 8);
  append_chunk(out, "IHDR", header);
  append_chunk(out, "IDAT", deflate_all(raw));
  append_chunk(out, "IEND", "");
  return out;
}

std::string picture_png(std::string_view name, uint32_t width, uint32_t height) {
  const uint32_t seed = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(name.data()),
                                                    static_cast<uInt>(name.size())));
  const Rgb from = kPalette[seed % kPalette.size()];
  const Rgb to = kPalette[(seed / 8 + 3) % kPalette.size()];
  const uint32_t band = 2 + seed % 12;  // which sixteenth of the height the light band crosses
  std::string rgb(static_cast<size_t>(width) * height * 3, '\0');
  const uint32_t span = width + height;
  for (uint32_t y = 0; y < height; ++y) {
    const bool in_band = y * 16 / height == band;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t t = x + y;
      char* pixel = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      Rgb colour{mix(from.r, to.r, t, span), mix(from.g, to.g, t, span), mix(from.b, to.b, t, span)};
      if (in_band) colour = {static_cast<uint8_t>(255 - colour.r / 2), static_cast<uint8_t>(255 - colour.g / 2),
                             static_cast<uint8_t>(255 - colour.b / 2)};
      pixel[0] = static_cast<char>(colour.r);
      pixel[1] = static_cast<char>(colour.g);
      pixel[2] = static_cast<char>(colour.b);
    }
  }
  return encode_png(width, height, rgb);
}

}  // namespace kivora::demo
