/*
 * Checks the clipboard codec in both directions with no real clipboard. Content goes through
 * clipboard_offer into a list of formats, and read_back feeds such a list, made by the codec or
 * written by hand, to read_clipboard_targets. fake_png takes the place of the image converter and
 * leaves a trace of what it was given, so the expected bytes can be spelled out. The bitmap cases
 * build their input with dib and check the file header that bmp_file_from_dib puts before it.
 */
#include "framework_windows/clipboard_codec.h"

#include <map>

#include <gtest/gtest.h>

#include "host/shell/png_encoding.h"

namespace brix_windows {
namespace {

using brix::ClipboardContent;
using brix::ClipboardString;
using brix::ExternalPaths;
using brix::Image;
using brix::ImageFormat;

// A converter that names what it converted, or fails as told.
PngConverter fake_png(std::optional<base::Error> failure = std::nullopt) {
  // The failure is captured by value, as the converter is called after fake_png has returned. A
  // successful answer spells out its arguments: a JPEG with the bytes "P" becomes "png of Jpeg:P".
  return [failure](ImageFormat format, std::string_view bytes) -> base::Result<std::string> {
    if (failure) return *failure;
    return "png of " + std::string(brix::image_format_name(format)) + ":" + std::string(bytes);
  };
}

// Keeps the order of the offer, so comparing the result also checks which target is listed first.
std::vector<std::string> targets_of(const ClipboardOffer& offer) {
  std::vector<std::string> targets;
  for (const ClipboardFormat& format : offer.formats) targets.push_back(format.target);
  return targets;
}

// Reads back what was offered, as another program asking for each target would.
std::optional<ClipboardContent> read_back(const std::vector<ClipboardFormat>& formats) {
  std::vector<std::string> targets;
  // One value per target: if a target were listed twice, both reads would get the later bytes.
  // std::less<> lets find take the string_view as it is.
  std::map<std::string, std::string, std::less<>> bytes;
  for (const ClipboardFormat& format : formats) {
    targets.push_back(format.target);
    bytes[format.target] = format.bytes;
  }
  return read_clipboard_targets(targets, [&](std::string_view target) -> std::optional<std::string> {
    auto found = bytes.find(target);
    if (found == bytes.end()) return std::nullopt;
    return found->second;
  });
}

// An info header of 40 bytes with the given depth, compression and colours used.
std::string dib(uint16_t bits_per_pixel, uint32_t compression, uint32_t colours_used, size_t pixels = 0,
                uint32_t header_size = 40) {
  // The string has 40 header bytes whatever header_size claims, so the rest of a longer header has
  // to come out of pixels. For example, dib(24, 0, 0, 84 + 12, 124) is a header of 40 + 84 = 124
  // bytes and 12 bytes of pixels.
  std::string header(40, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The layout is that of a Windows BITMAPINFOHEADER, little endian: size at 0, width at 4, height
  // at 8, planes at 12, depth at 14, compression at 16, colours used at 32. The fields not set
  // here stay zero.
  put32(0, header_size);
  put32(4, 1);
  put32(8, 1);
  header[12] = 1;
  header[14] = static_cast<char>(bits_per_pixel & 0xFF);
  header[15] = static_cast<char>(bits_per_pixel >> 8);
  put32(16, compression);
  put32(32, colours_used);
  return header + std::string(pixels, '\x7f');
}

// Reads the little-endian offset at bytes 10 to 13 of the file header. Each char goes through
// uint8_t so that a byte of 0x80 or more is not sign-extended, and the top byte is widened to
// uint32_t before the shift so that it cannot land in the sign bit of an int.
uint32_t pixel_offset(const std::string& bmp) {
  return static_cast<uint8_t>(bmp[10]) | static_cast<uint8_t>(bmp[11]) << 8 | static_cast<uint8_t>(bmp[12]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bmp[13])) << 24;
}

TEST(ClipboardCodecTest, TextIsOfferedWithLineFeedsAndNulsAsSpaces) {
  // The length 10 is given because the literal holds a NUL, at which a plain C string would end.
  ClipboardOffer offer =
      clipboard_offer(ClipboardContent{{ClipboardString{std::string("one\r\ntwo\0x", 10), std::nullopt}}}, fake_png());
  EXPECT_EQ(offer.formats,
            (std::vector<ClipboardFormat>{{"UTF8_STRING", "one\ntwo x"}, {"text/plain;charset=utf-8", "one\ntwo x"}}));
  EXPECT_TRUE(offer.warnings.empty());
  EXPECT_EQ(read_back(offer.formats), (ClipboardContent{{ClipboardString{"one\ntwo x", std::nullopt}}}));
}

TEST(ClipboardCodecTest, MetadataComesBackOnlyWithItsOwnText) {
  ClipboardOffer offer =
      clipboard_offer(ClipboardContent{{ClipboardString{std::string("a\0b\nc", 5), "{\"k\":1}"}}}, fake_png());
  EXPECT_EQ(targets_of(offer), (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8",
                                                         "BRIX internal text hash", "BRIX internal metadata"}));
  // The hash is of the text as offered, the NUL already a space.
  uint64_t hash = clipboard_text_hash("a b\nc");
  // Index 2 is the hash target, by the order of targets checked above.
  std::string stored = offer.formats[2].bytes;
  ASSERT_EQ(stored.size(), 8u);
  // The hash is stored little endian: byte i holds bits 8i to 8i + 7.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<uint8_t>(stored[i]), (hash >> (8 * i)) & 0xFF) << i;
  EXPECT_EQ(read_back(offer.formats), (ClipboardContent{{ClipboardString{"a b\nc", "{\"k\":1}"}}}));

  // Another program's text beside a stale hash and metadata.
  std::vector<ClipboardFormat> changed = offer.formats;
  // The other text target is erased too, so the changed text is the one text on offer. The hash
  // beside it still belongs to "a b\nc", so the metadata must be dropped while the text is kept.
  changed[0].bytes = "other text";
  changed.erase(changed.begin() + 1);
  EXPECT_EQ(read_back(changed), (ClipboardContent{{ClipboardString{"other text", std::nullopt}}}));
  // A hash shorter than eight bytes ties nothing.
  std::vector<ClipboardFormat> short_hash = offer.formats;
  short_hash[2].bytes.resize(7);
  EXPECT_EQ(read_back(short_hash), (ClipboardContent{{ClipboardString{"a b\nc", std::nullopt}}}));
}

TEST(ClipboardCodecTest, ReadTextEndsAtItsNulAndKeepsNoBrokenUtf8) {
  // Reading treats a NUL differently from writing: here the text is cut at it, while an offer
  // turns it into a space.
  EXPECT_EQ(read_back({{"UTF8_STRING", std::string("x\r\ny\0rest", 9)}}),
            (ClipboardContent{{ClipboardString{"x\ny", std::nullopt}}}));
  // 0xC3 opens a two-byte sequence that the space does not complete, and 0xFF occurs nowhere in
  // UTF-8. Each becomes U+FFFD, which is EF BF BD, and the space between them survives.
  EXPECT_EQ(read_back({{"text/plain;charset=utf-8", "caf\xC3 \xFF"}}),
            (ClipboardContent{{ClipboardString{"caf\xEF\xBF\xBD \xEF\xBF\xBD", std::nullopt}}}));
}

TEST(ClipboardCodecTest, ImagesAreOfferedInTheirFormatAndAsPng) {
  struct Case {
    ImageFormat format;
    std::vector<ClipboardFormat> offered;
  };
  // There are three groups: PNG and SVG are offered unchanged and alone, JPEG and GIF unchanged
  // with a PNG after them, and WebP, BMP and TIFF as a PNG alone.
  const std::vector<Case> cases = {
      {ImageFormat::Png, {{"image/png", "P"}}},
      {ImageFormat::Jpeg, {{"image/jpeg", "P"}, {"image/png", "png of Jpeg:P"}}},
      {ImageFormat::Gif, {{"image/gif", "P"}, {"image/png", "png of Gif:P"}}},
      {ImageFormat::Svg, {{"image/svg+xml", "P"}}},
      {ImageFormat::Webp, {{"image/png", "png of Webp:P"}}},
      {ImageFormat::Bmp, {{"image/png", "png of Bmp:P"}}},
      {ImageFormat::Tiff, {{"image/png", "png of Tiff:P"}}},
  };
  for (const Case& c : cases) {
    ClipboardOffer offer = clipboard_offer(ClipboardContent{{Image::from_bytes(c.format, "P")}}, fake_png());
    EXPECT_EQ(offer.formats, c.offered) << brix::image_format_name(c.format);
    EXPECT_TRUE(offer.warnings.empty());
  }
  // The first image target listed is the one read back.
  ClipboardOffer jpeg = clipboard_offer(ClipboardContent{{Image::from_bytes(ImageFormat::Jpeg, "J")}}, fake_png());
  EXPECT_EQ(read_back(jpeg.formats), (ClipboardContent{{Image::from_bytes(ImageFormat::Jpeg, "J")}}));
}

TEST(ClipboardCodecTest, ImagesThatCannotBeConvertedAreSkippedAndWritingGoesOn) {
  // The converter fails for each image here, yet the warnings for Ico and Pnm do not carry its
  // message: those formats are turned down for having no decoder equivalent. The text after the
  // three images must still be offered.
  ClipboardContent content{{Image::from_bytes(ImageFormat::Webp, "W"), Image::from_bytes(ImageFormat::Ico, "I"),
                            Image::from_bytes(ImageFormat::Pnm, "N"), ClipboardString{"after", std::nullopt}}};
  ClipboardOffer offer = clipboard_offer(content, fake_png(base::Error("not a WebP file")));
  EXPECT_EQ(targets_of(offer), (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8"}));
  EXPECT_EQ(offer.warnings, (std::vector<std::string>{
                                "Failed to decode image for PNG conversion: not a WebP file",
                                "Skipping a Ico image: the image decoder has no equivalent format for it",
                                "Skipping a Pnm image: the image decoder has no equivalent format for it",
                            }));
  // The kind of the error picks the wording: PngEncodingFailed gives "Failed to encode PNG", while
  // the plain error above gave the decoding message. The JPEG itself stays on offer although its
  // PNG copy failed.
  ClipboardOffer encode =
      clipboard_offer(ClipboardContent{{Image::from_bytes(ImageFormat::Jpeg, "J")}},
                      fake_png(base::Error::with_kind(host::shell::PngEncodingFailed{}, "out of memory")));
  EXPECT_EQ(encode.formats, (std::vector<ClipboardFormat>{{"image/jpeg", "J"}}));
  EXPECT_EQ(encode.warnings, (std::vector<std::string>{"Failed to encode PNG: out of memory"}));
}

TEST(ClipboardCodecTest, ALaterEntryOfATargetReplacesTheEarlierInItsPlace) {
  ClipboardContent content{{ClipboardString{"first", std::nullopt}, Image::from_bytes(ImageFormat::Png, "P"),
                            ClipboardString{"second", std::nullopt}}};
  ClipboardOffer offer = clipboard_offer(content, fake_png());
  // "second" takes over the first two places instead of going behind image/png. The order matters,
  // because a reader takes the first target of a kind.
  EXPECT_EQ(offer.formats, (std::vector<ClipboardFormat>{
                               {"UTF8_STRING", "second"}, {"text/plain;charset=utf-8", "second"}, {"image/png", "P"}}));
}

TEST(ClipboardCodecTest, NothingOrOnlyPathsOffersNothing) {
  EXPECT_TRUE(clipboard_offer(ClipboardContent{}, fake_png()).formats.empty());
  EXPECT_TRUE(clipboard_offer(ClipboardContent{{ExternalPaths{{"/tmp/a"}}}}, fake_png()).formats.empty());
}

TEST(ClipboardCodecTest, EntriesAreReadOncePerKindInTheOrderOfTheirTargets) {
  // TARGETS is no content and is passed over. The file list comes first and gives two paths, with
  // %20 decoded and the comment and the http line dropped. The GIF is the first image, so the PNG
  // and the JPEG are ignored, and UTF8_STRING likewise wins over the second text.
  std::optional<ClipboardContent> read =
      read_back({{"TARGETS", ""},
                 {"text/uri-list", "file:///tmp/a%20b\r\n# comment\r\nhttp://x/y\r\nfile:///tmp/c\r\n"},
                 {"image/gif", "G"},
                 {"UTF8_STRING", "t"},
                 {"image/png", "P"},
                 {"text/plain;charset=utf-8", "other"},
                 {"image/jpeg", "J"}});
  EXPECT_EQ(read, (ClipboardContent{{ExternalPaths{{"/tmp/a b", "/tmp/c"}}, Image::from_bytes(ImageFormat::Gif, "G"),
                                     ClipboardString{"t", std::nullopt}}}));
  // A file list without a local file still is a paths entry.
  EXPECT_EQ(read_back({{"text/uri-list", "http://x/"}}), (ClipboardContent{{ExternalPaths{}}}));
  // With no known target at all the answer is nullopt, unlike the empty paths entry above.
  EXPECT_EQ(read_back({{"TARGETS", ""}, {"application/x-unknown", "?"}}), std::nullopt);
}

TEST(ClipboardCodecTest, AnImageTargetThatCannotBeReadLeavesTheWayToTheNext) {
  // The PNG yields no bytes and the bitmap yields bytes that are no bitmap. Neither failure may
  // use up the one image that is read, so the GIF is still reached.
  std::vector<std::string> targets = {"image/png", "image/bmp", "image/gif"};
  std::optional<ClipboardContent> read =
      read_clipboard_targets(targets, [](std::string_view target) -> std::optional<std::string> {
        if (target == "image/gif") return "G";
        if (target == "image/bmp") return "BM too short";
        return std::nullopt;
      });
  EXPECT_EQ(read, (ClipboardContent{{Image::from_bytes(ImageFormat::Gif, "G")}}));
}

TEST(ClipboardCodecTest, BitmapHeadersGiveThePixelOffset) {
  struct Case {
    const char* what;
    std::string dib;
    std::optional<uint32_t> offset;
  };
  // The offset is the 14 bytes of file header, the info header, the bit field masks and the colour
  // table at four bytes a colour. Three masks add 12; 8 bits with zero colours used means all 256,
  // so 1024; 4 bits with 3 colours used adds 12; 1 bit adds 2 * 4 = 8. A header, table or depth
  // that does not fit gives nullopt.
  const std::vector<Case> cases = {
      {"24 bits", dib(24, 0, 0, 12), 54},
      {"32 bits with bit fields", dib(32, 3, 0, 16), 54 + 12},
      {"8 bits, all colours", dib(8, 0, 0, 1024 + 4), 54 + 1024},
      {"4 bits, 3 colours used", dib(4, 0, 3, 12 + 4), 54 + 12},
      {"1 bit", dib(1, 0, 0, 8 + 4), 54 + 8},
      {"a version 5 header", dib(24, 0, 0, 84 + 12, 124), 14 + 124},
      {"shorter than an info header", dib(24, 0, 0).substr(0, 39), std::nullopt},
      {"a header size past the data", dib(24, 0, 0, 10, 60), std::nullopt},
      {"a header size below 40", dib(24, 0, 0, 10, 12), std::nullopt},
      {"a colour table past the data", dib(8, 0, 0, 100), std::nullopt},
      {"more colours than 8 bits hold", dib(8, 0, 257, 4 * 257), std::nullopt},
      {"colours used near 2^32", dib(8, 0, 0xFFFFFFFF, 64), std::nullopt},
      {"more than 32 bits a pixel", dib(64, 0, 0, 64), std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::string> bmp = bmp_file_from_dib(c.dib);
    // ASSERT ends the test on a mismatch, since the checks below read both optionals.
    ASSERT_EQ(bmp.has_value(), c.offset.has_value()) << c.what;
    if (!bmp) continue;
    EXPECT_EQ(bmp->substr(0, 2), "BM") << c.what;
    EXPECT_EQ(bmp->size(), c.dib.size() + 14) << c.what;
    // Comparing the two low bytes of the size field is enough, as the files built here are far
    // below 65536 bytes.
    EXPECT_EQ(static_cast<uint8_t>((*bmp)[2]) | static_cast<uint8_t>((*bmp)[3]) << 8, c.dib.size() + 14) << c.what;
    EXPECT_EQ(pixel_offset(*bmp), *c.offset) << c.what;
    EXPECT_EQ(bmp->substr(14), c.dib) << c.what;
  }
}

TEST(ClipboardCodecTest, AnOfferedBitmapFileGetsItsHeaderMadeAnew) {
  // The forged file header is 2 + 4 + 4 + 4 = 14 bytes, with 0xFFFFFFFF as both file size and
  // pixel offset. The result must equal the file made from the bare bitmap, so neither value may
  // be carried over.
  std::string forged =
      "BM" + std::string(4, '\xff') + std::string(4, '\0') + std::string(4, '\xff') + dib(24, 0, 0, 12);
  std::optional<ClipboardContent> read = read_back({{"image/bmp", forged}});
  ASSERT_TRUE(read);
  const auto& image = std::get<Image>(read->entries.at(0));
  EXPECT_EQ(image.format, ImageFormat::Bmp);
  EXPECT_EQ(pixel_offset(image.bytes), 54u);
  EXPECT_EQ(image.bytes, *bmp_file_from_dib(dib(24, 0, 0, 12)));
  // Without the "BM" mark the bitmap is refused, and as it was the one target, nothing is read at
  // all.
  EXPECT_EQ(read_back({{"image/bmp", "XX" + forged.substr(2)}}), std::nullopt);
}

}  // namespace
}  // namespace brix_windows
