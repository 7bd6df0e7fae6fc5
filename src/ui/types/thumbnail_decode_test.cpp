/*
 * Runs read_thumbnail on files written to a temporary folder and looks at the kind of entry, its
 * size and its bytes. The pictures come from the demo PNG writer, and the damaged ones are made
 * from its output. Each bad file must end as FailedThumbnail rather than as an exception or an
 * empty picture.
 */
#include "src/ui/types/thumbnail_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/temp_dir.h"
#include "tools/demo_service/png.h"

namespace kivora::ui::types {
namespace {

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is mixed in just for set
// bits.
uint32_t crc32_of(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four bytes in place, highest first, as PNG stores its numbers. The string must
// already reach at + 4.
void put_be32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A real picture whose header claims a size no thumbnail may decode, its checksum made good,
// so that only the size can refuse it.
std::string png_claiming(uint32_t width, uint32_t height) {
  // The offsets follow from the PNG layout: 8 signature bytes, a 4-byte length, the IHDR type at
  // 12, the width at 16 and the height at 20.
  std::string png = demo::picture_png("claim", 8, 8);
  put_be32(png, 16, width);
  put_be32(png, 20, height);
  // The checksum covers the type and the 13 data bytes, 12 to 28, and is stored right after them
  // at 29. It has to be computed after both sizes are written.
  put_be32(png, 29, crc32_of(std::string_view(png).substr(12, 17)));
  return png;
}

// Flattens an entry into plain values for the table below. The defaults describe a failure, so a
// case that expects one is written as {}.
struct Decoded {
  bool raster = false;
  bool svg = false;
  uint32_t width = 0;
  uint32_t height = 0;
};

Decoded decoded(const ThumbnailEntry& entry) {
  if (const auto* raster = std::get_if<RasterThumbnail>(&entry)) {
    const brix::ImageFrame& frame = raster->image->frames.at(0);
    return {true, false, frame.width, frame.height};
  }
  return {false, std::holds_alternative<SvgThumbnail>(entry), 0, 0};
}

TEST(ReadThumbnailTest, GoodAndBadFiles) {
  base::testing::TempDir dir;
  const std::string big = demo::picture_png("big", 4000, 2000);
  const std::string small = demo::picture_png("small", 300, 200);
  write_file(dir.path() / "big.png", big);
  write_file(dir.path() / "small.PNG", small);
  // The header survives the cut, so this file fails on its missing pixel data and not on its
  // format.
  write_file(dir.path() / "truncated.png", big.substr(0, big.size() / 2));
  // 30000 × 30000 claims 900 million pixels, while the data behind it is still that of an 8 × 8
  // picture.
  write_file(dir.path() / "oversized.png", png_claiming(30000, 30000));
  // Valid PNG bytes under a JPEG name: the extension picks the decoder, so the file must fail even
  // though its content is sound.
  write_file(dir.path() / "png_named.jpg", small);
  write_file(dir.path() / "no_extension", small);
  write_file(dir.path() / "text.txt", small);
  write_file(dir.path() / "empty.png", "");
  write_file(dir.path() / "Icon.SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
  // A folder with a picture's name. Whether opening it or reading it is what fails, the outcome
  // must be a failure.
  std::filesystem::create_directory(dir.path() / "folder.png");

  struct Case {
    const char* name;
    uint32_t size;
    Decoded expected;
  };
  const Case cases[] = {
      {"big.png", 480, {true, false, 480, 240}},
      {"big.png", 64, {true, false, 64, 32}},
      {"small.PNG", 480, {true, false, 300, 200}},
      {"Icon.SVG", 64, {false, true, 0, 0}},
      {"missing.png", 64, {}},
      {"missing.svg", 64, {}},
      {"truncated.png", 64, {}},
      {"oversized.png", 64, {}},
      {"png_named.jpg", 64, {}},
      {"no_extension", 64, {}},
      {"text.txt", 64, {}},
      {"empty.png", 64, {}},
      {"folder.png", 64, {}},
  };
  for (const Case& c : cases) {
    // An SVG case expects 0 × 0 because decoded reports sizes for raster entries alone.
    const Decoded got = decoded(read_thumbnail((dir.path() / c.name).string(), c.size));
    EXPECT_EQ(got.raster, c.expected.raster) << c.name;
    EXPECT_EQ(got.svg, c.expected.svg) << c.name;
    EXPECT_EQ(got.width, c.expected.width) << c.name;
    EXPECT_EQ(got.height, c.expected.height) << c.name;
  }
}

TEST(ReadThumbnailTest, KeepsTheSvgBytesWithTheirHashAsId) {
  base::testing::TempDir dir;
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
  write_file(dir.path() / "a.svg", svg);
  const ThumbnailEntry entry = read_thumbnail((dir.path() / "a.svg").string(), 64);
  const auto* thumbnail = std::get_if<SvgThumbnail>(&entry);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->image->format, brix::ImageFormat::Svg);
  EXPECT_EQ(std::string(thumbnail->image->bytes.begin(), thumbnail->image->bytes.end()), svg);
  // A second image made from the same bytes must get the same id, so the id has to depend on the
  // content and not on the object.
  EXPECT_EQ(thumbnail->image->id,
            brix::EncodedImage::make(brix::ImageFormat::Svg, std::vector<uint8_t>(svg.begin(), svg.end()))->id);
}

TEST(ReadThumbnailTest, TheShrunkPictureKeepsItsColours) {
  base::testing::TempDir dir;
  std::string rgb;
  // One flat colour, red C8, green 32, blue 14, so averaging neighbours while shrinking can't
  // change a pixel and exact values can be compared.
  for (int i = 0; i < 200 * 100; ++i) rgb += std::string{'\xC8', '\x32', '\x14'};
  write_file(dir.path() / "flat.png", demo::encode_png(200, 100, rgb));
  const ThumbnailEntry entry = read_thumbnail((dir.path() / "flat.png").string(), 50);
  const auto* raster = std::get_if<RasterThumbnail>(&entry);
  ASSERT_NE(raster, nullptr);
  const brix::ImageFrame& frame = raster->image->frames.at(0);
  // 200 × 100 at 50 has the factor 0.25, hence 50 × 25.
  ASSERT_EQ(frame.width, 50u);
  ASSERT_EQ(frame.height, 25u);
  // BGRA, as the renderer uploads it.
  EXPECT_EQ(frame.bgra[0], 0x14);
  EXPECT_EQ(frame.bgra[1], 0x32);
  EXPECT_EQ(frame.bgra[2], 0xC8);
  // The source has three channels and no alpha, so the decoded picture must come out opaque.
  EXPECT_EQ(frame.bgra[3], 0xFF);
}

}  // namespace
}  // namespace kivora::ui::types
