/*
 * Packs files into an uncompressed tar archive held in one string: for each file a 512-byte
 * header, then its bytes padded with zeros to a block boundary, and after the last file two zero
 * blocks that mark the end.
 */
#include "tools/demo_service/ustar.h"

#include <cstring>

#include <fmt/format.h>

namespace kivora::demo {

namespace {

constexpr size_t kBlock = 512;

void put_octal(char* field, size_t width, uint64_t value) {
  // Leaves the field's last byte alone, so the zeroed header supplies the closing NUL: 0644 in
  // width 8 becomes 0000644.
  const std::string text = fmt::format("{:0{}o}", value, width - 1);
  std::memcpy(field, text.data(), width - 1);
}

void pad_to_block(std::string& out) { out.append((kBlock - out.size() % kBlock) % kBlock, '\0'); }

}  // namespace

std::string write_ustar(const std::vector<PackageFile>& files) {
  std::string out;
  for (const PackageFile& file : files) {
    char header[kBlock] = {};
    std::memcpy(header, file.path.data(), std::min<size_t>(file.path.size(), 100));
    put_octal(header + 100, 8, file.mode);
    put_octal(header + 108, 8, 0);
    put_octal(header + 116, 8, 0);
    put_octal(header + 124, 12, file.bytes.size());
    put_octal(header + 136, 12, 0);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The checksum counts its own field as spaces, so it is summed after the other fields are
    // filled in.
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    put_octal(header + 148, 7, sum);
    header[154] = '\0';
    out.append(header, kBlock);
    out.append(file.bytes);
    pad_to_block(out);
  }
  out.append(2 * kBlock, '\0');
  return out;
}

}  // namespace kivora::demo
