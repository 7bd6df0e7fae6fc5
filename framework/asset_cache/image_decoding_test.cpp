/*
 * Checks the image decoding entry points against pictures the tests build themselves, so expected
 * pixels are known without fixture files. Helpers make a libvips image from a colour function,
 * encode it through a libvips writer or assemble BMP and ICO bytes by hand, and the tests decode
 * the bytes again and compare sizes, delays and single pixels. Pictures are described in red,
 * green, blue, alpha order while decoded frames hold blue first, so comparisons go through a
 * helper that swaps the two. The failure tests cut, mislabel or forge the bytes and check at which
 * stage the error is raised.
 */
#include "framework/asset_cache/image_decoding.h"

#include <vips/vips.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/asset_cache/encoded_image.h"
#include "framework/assets/asset_source.h"
#include "framework/svg_renderer/svg_renderer.h"
#include "host/shell/image_decoder.h"
#include "host/shell/image_library.h"
#include "host/shell/wallpaper_testing.h"

namespace brix {
namespace {

using host::shell::ImageCodec;
using EncodedBytes = std::vector<uint8_t>;
using DecodingVipsRef = std::unique_ptr<VipsImage, decltype(&g_object_unref)>;
using PixelRgba = std::array<uint8_t, 4>;

constexpr PixelRgba kRedPixel = {255, 0, 0, 255};
constexpr PixelRgba kBluePixel = {0, 0, 255, 255};

// Asks `colour` for each pixel row by row and packs the answers as four bytes each, the layout
// libvips expects for a four-band 8-bit image. The returned reference is released with
// g_object_unref.
DecodingVipsRef test_picture(uint32_t width, uint32_t height,
                             const std::function<PixelRgba(uint32_t, uint32_t)>& colour) {
  // libvips has to be started before its functions are called, so the helper does it here and
  // tests that begin with a picture need no set-up of their own.
  EXPECT_TRUE(host::shell::start_image_library().ok());
  EncodedBytes pixels;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      PixelRgba c = colour(x, y);
      pixels.insert(pixels.end(), c.begin(), c.end());
    }
  // The copying constructor is needed because `pixels` is gone when this function returns.
  return DecodingVipsRef(vips_image_new_from_memory_copy(pixels.data(), pixels.size(), static_cast<int>(width),
                                                         static_cast<int>(height), 4, VIPS_FORMAT_UCHAR),
                         &g_object_unref);
}

DecodingVipsRef solid_picture(uint32_t width, uint32_t height, PixelRgba colour) {
  return test_picture(width, height, [colour](uint32_t, uint32_t) { return colour; });
}

// Frames of one size, stacked as libvips keeps an animation, with their delays.
DecodingVipsRef animation_pages(const std::vector<PixelRgba>& colours, const std::vector<int>& delays) {
  const uint32_t side = 8;
  // Three colours give one picture of 8 by 24 pixels, where row 17 belongs to page 17 / 8 = 2 and
  // takes the third colour.
  DecodingVipsRef pages = test_picture(side, side * static_cast<uint32_t>(colours.size()),
                                       [&](uint32_t, uint32_t y) { return colours[y / side]; });
  // The page height is what makes the writers split the tall picture into frames; without it they
  // would see one still image. The delays are in milliseconds, one for each page.
  vips_image_set_int(pages.get(), "page-height", side);
  vips_image_set_array_int(pages.get(), "delay", delays.data(), static_cast<int>(delays.size()));
  return pages;
}

// The suffix picks the libvips writer and may carry its options in brackets, as in ".jpg[Q=95]". A
// failed encoding is reported as a test failure and gives empty bytes.
EncodedBytes encode_picture(VipsImage* image, const char* suffix) {
  // libvips's GIF writer makes an image with an alpha channel all transparent.
  DecodingVipsRef opaque(nullptr, &g_object_unref);
  if (std::string_view(suffix).starts_with(".gif")) {
    VipsImage* rgb = nullptr;
    EXPECT_EQ(vips_extract_band(image, &rgb, 0, "n", 3, nullptr), 0);
    // `opaque` owns the three-band image until the function returns; the caller's image is only
    // borrowed and stays untouched.
    opaque.reset(rgb);
    image = rgb;
  }
  void* buffer = nullptr;
  size_t size = 0;
  if (vips_image_write_to_buffer(image, suffix, &buffer, &size, nullptr) != 0) {
    ADD_FAILURE() << "encoding " << suffix << ": " << vips_error_buffer();
    // libvips appends to one error buffer, so it is emptied to keep this message out of the next
    // failure.
    vips_error_clear();
    return {};
  }
  // The writer's buffer comes from GLib's allocator, so it is copied out and then given back with
  // g_free.
  EncodedBytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  return bytes;
}

// Appends the lowest `width` bytes of the value, least significant first: 54 in four bytes becomes
// 0x36, 0, 0, 0.
void put_little_endian(EncodedBytes& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bottom-up 24-bit BMP of one colour.
EncodedBytes bmp_picture(uint32_t width, uint32_t height, PixelRgba colour) {
  // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12, a
  // width of 4 needs 12 and takes no padding.
  const uint32_t row = (width * 3 + 3) / 4 * 4;
  EncodedBytes bytes = {'B', 'M'};
  // The pixels start after 54 bytes, the 14 of the file header and the 40 of the info header, so a
  // picture of 4 by 4 is 54 + 48 = 102 bytes long.
  put_little_endian(bytes, 54 + row * height, 4);
  put_little_endian(bytes, 0, 4);
  put_little_endian(bytes, 54, 4);
  // A positive height is what declares the rows bottom-up.
  for (uint32_t field : {40u, width, height}) put_little_endian(bytes, field, 4);
  put_little_endian(bytes, 1, 2);
  put_little_endian(bytes, 24, 2);
  for (uint32_t field : {0u, row * height, 2835u, 2835u, 0u, 0u}) put_little_endian(bytes, field, 4);
  for (uint32_t y = 0; y < height; ++y) {
    // BMP stores blue first, hence the reversed channels; the alpha is dropped.
    for (uint32_t x = 0; x < width; ++x) bytes.insert(bytes.end(), {colour[2], colour[1], colour[0]});
    bytes.resize(bytes.size() + row - width * 3);
  }
  return bytes;
}

// An icon whose one entry is a PNG.
EncodedBytes ico_picture(uint32_t side, PixelRgba colour) {
  EncodedBytes png = encode_picture(solid_picture(side, side, colour).get(), ".png");
  // The six-byte icon header (type 1, one entry) is followed by the start of the entry. Width and
  // height have one byte each, so `side` must stay below 256 to be stored as it is.
  EncodedBytes bytes = {0, 0, 1, 0, 1, 0, static_cast<uint8_t>(side), static_cast<uint8_t>(side), 0, 0};
  put_little_endian(bytes, 1, 2);
  put_little_endian(bytes, 32, 2);
  put_little_endian(bytes, static_cast<uint32_t>(png.size()), 4);
  // The PNG begins at offset 22, after the 6 bytes of the header and the 16 of the single entry.
  put_little_endian(bytes, 22, 4);
  bytes.insert(bytes.end(), png.begin(), png.end());
  return bytes;
}

// The offsets of a GIF's image descriptors, found by walking its blocks.
std::vector<size_t> gif_image_descriptors(const EncodedBytes& gif) {
  std::vector<size_t> found;
  // The signature takes 6 bytes and the logical screen descriptor 7. The input must hold at least
  // these, since the flags at offset 10 are read without a length check.
  size_t at = 13;
  // The top bit announces a global colour table, and the low three bits n give it 2^(n+1) entries
  // of three bytes: n = 7 means 3 << 8 = 768 bytes to skip.
  if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);
  // Sub-blocks are a length byte followed by that many bytes, and a zero length ends the chain;
  // the last step moves past that zero.
  auto skip_sub_blocks = [&] {
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
    ++at;
  };
  while (at < gif.size() && gif[at] != 0x3b) {
    // An extension is its introducer and a label, two bytes, and then sub-blocks.
    if (gif[at] == 0x21) {
      at += 2;
      skip_sub_blocks();
    } else if (gif[at] == 0x2c) {
      found.push_back(at);
      // An image descriptor is ten bytes long with its flags in the last one, which announce a
      // local colour table in the same way as the global one.
      const uint8_t flags = gif[at + 9];
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      ++at;  // the LZW minimum code size
      skip_sub_blocks();
    } else {
      break;
    }
  }
  return found;
}

// Returns the four bytes as they are stored, blue first, despite the return type's name. The
// position must lie inside the frame; (1, 1) in a frame 4 pixels wide starts at byte (4 + 1) * 4 =
// 20.
PixelRgba frame_pixel(const ImageFrame& frame, uint32_t x, uint32_t y) {
  const uint8_t* p = frame.bgra.data() + (size_t{y} * frame.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Blue, green, red, alpha within `tolerance` of the colour.
void expect_bgra_near_rgba(const PixelRgba& bgra, const PixelRgba& rgba, int tolerance, const std::string& what) {
  const PixelRgba expected = {rgba[2], rgba[1], rgba[0], rgba[3]};
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(bgra[c], expected[c], tolerance) << what << " channel " << c;
}

// One row of the still format table. The bytes are made by a function, so that each picture is
// encoded only when the loop reaches its case.
struct StillImageCase {
  const char* name;
  ImageFormat format;
  std::function<EncodedBytes()> bytes;
  int tolerance;
};

// JPEG is lossy and gets a tolerance of 3 per channel; the other formats must give the colour back
// exactly.
TEST(ImageDecodingTest, EveryStillFormatGivesOneBgraFrameWithoutDelay) {
  SvgRenderer svg(std::make_shared<NoAssetSource>());
  const std::vector<StillImageCase> cases = {
      {"PNG", ImageFormat::Png, [] { return encode_picture(solid_picture(4, 4, kRedPixel).get(), ".png"); }, 0},
      {"JPEG", ImageFormat::Jpeg, [] { return encode_picture(solid_picture(16, 16, kRedPixel).get(), ".jpg[Q=95]"); },
       3},
      {"WebP", ImageFormat::Webp,
       [] { return encode_picture(solid_picture(4, 4, kRedPixel).get(), ".webp[lossless]"); }, 0},
      {"GIF", ImageFormat::Gif, [] { return encode_picture(solid_picture(4, 4, kRedPixel).get(), ".gif"); }, 0},
      {"TIFF", ImageFormat::Tiff, [] { return encode_picture(solid_picture(4, 4, kRedPixel).get(), ".tif"); }, 0},
      {"PNM", ImageFormat::Pnm, [] { return encode_picture(solid_picture(4, 4, kRedPixel).get(), ".ppm"); }, 0},
      {"BMP", ImageFormat::Bmp, [] { return bmp_picture(4, 4, kRedPixel); }, 0},
      {"ICO", ImageFormat::Ico, [] { return ico_picture(4, kRedPixel); }, 0},
  };
  for (const StillImageCase& c : cases) {
    base::Result<std::shared_ptr<DecodedImage>> decoded =
        decode_image_by_format(*EncodedImage::make(c.format, c.bytes()), svg);
    // Stops here on failure, because the lines below dereference the result and index its first
    // frame.
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().to_string();
    ASSERT_EQ((*decoded)->frames.size(), 1u) << c.name;
    const ImageFrame& frame = (*decoded)->frames[0];
    EXPECT_EQ(frame.delay, FrameDelay{}) << c.name;
    EXPECT_EQ((*decoded)->scale_factor, 1.0f) << c.name;
    ASSERT_EQ(frame.bgra.size(), size_t{frame.width} * frame.height * 4) << c.name;
    expect_bgra_near_rgba(frame_pixel(frame, 1, 1), kRedPixel, c.tolerance, c.name);
  }
}

TEST(ImageDecodingTest, ARedPixelIsStoredBlueGreenRedAlpha) {
  std::vector<ImageFrame> frames =
      decode_raster_image(encode_picture(solid_picture(1, 1, kRedPixel).get(), ".png"), ImageCodec::png).value();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bgra, (EncodedBytes{0, 0, 255, 255}));
}

TEST(ImageDecodingTest, AGrey16BitPngGivesEightBitGreyOpaquePixels) {
  // 0x8080 is 128 * 257, so it becomes 0x80 whether the reduction to 8 bits drops the low byte or
  // divides by 257.
  const std::array<uint16_t, 4> samples = {0x8080, 0x8080, 0x8080, 0x8080};
  DecodingVipsRef grey(vips_image_new_from_memory_copy(samples.data(), sizeof samples, 2, 2, 1, VIPS_FORMAT_USHORT),
                       &g_object_unref);
  VipsImage* tagged = nullptr;
  // The image built from memory carries no 16-bit grey tag, so a copy is tagged for the PNG
  // writer. Both images are held by their own reference.
  ASSERT_EQ(vips_copy(grey.get(), &tagged, "interpretation", VIPS_INTERPRETATION_GREY16, nullptr), 0);
  DecodingVipsRef grey16(tagged, &g_object_unref);
  std::vector<ImageFrame> frames =
      decode_raster_image(encode_picture(grey16.get(), ".png[bitdepth=16]"), ImageCodec::png).value();
  ASSERT_EQ(frames.size(), 1u);
  const PixelRgba pixel = frame_pixel(frames[0], 1, 1);
  EXPECT_EQ(pixel[0], pixel[1]);
  EXPECT_EQ(pixel[1], pixel[2]);
  EXPECT_NEAR(pixel[0], 0x80, 1);
  EXPECT_EQ(pixel[3], 255);
}

TEST(ImageDecodingTest, AnExifOrientationOfNinetyDegreesTurnsTheImage) {
  // Left half red, right half blue; turned clockwise, red comes on top.
  for (const char* suffix : {".jpg[Q=95]", ".png"}) {
    DecodingVipsRef image = test_picture(16, 8, [](uint32_t x, uint32_t) { return x < 8 ? kRedPixel : kBluePixel; });
    // Orientation 6 asks for a quarter turn clockwise, so the 16 by 8 picture must come out as 8
    // by 16, with rows 0 to 7 red and 8 to 15 blue. The pixels checked, in rows 2 and 13, lie well
    // away from the edge that JPEG blurs.
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, 6);
    if (suffix[1] == 'p') {
      // The PNG writer keeps only an EXIF block it is given: the JPEG writer's.
      const EncodedBytes jpeg = encode_picture(image.get(), ".jpg");
      // libvips reads from the given buffer without copying it, so `jpeg` has to outlive `tagged`;
      // declared first, it is destroyed last.
      DecodingVipsRef tagged(vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr), &g_object_unref);
      const void* exif = nullptr;
      size_t exif_size = 0;
      ASSERT_EQ(vips_image_get_blob(tagged.get(), VIPS_META_EXIF_NAME, &exif, &exif_size), 0);
      // The EXIF block belongs to `tagged`, which ends with this scope, so the picture receives
      // its own copy.
      vips_image_set_blob_copy(image.get(), VIPS_META_EXIF_NAME, exif, exif_size);
    }
    const EncodedBytes bytes = encode_picture(image.get(), suffix);
    const ImageCodec codec = suffix[1] == 'j' ? ImageCodec::jpeg : ImageCodec::png;
    std::vector<ImageFrame> frames = decode_raster_image(bytes, codec).value();
    ASSERT_EQ(frames.size(), 1u) << suffix;
    ASSERT_EQ(frames[0].width, 8u) << suffix;
    ASSERT_EQ(frames[0].height, 16u) << suffix;
    expect_bgra_near_rgba(frame_pixel(frames[0], 4, 2), kRedPixel, 8, suffix);
    expect_bgra_near_rgba(frame_pixel(frames[0], 4, 13), kBluePixel, 8, suffix);
  }
}

TEST(ImageDecodingTest, AGifKeepsTheFramesThatDecodeWithTheirDelays) {
  // The decoder composes a frame over the ones before it, so a broken frame breaks those after
  // it too: the broken one is the last, its pixel data cut short.
  EncodedBytes gif = encode_picture(animation_pages({kRedPixel, kBluePixel, kRedPixel}, {100, 200, 300}).get(), ".gif");
  std::vector<size_t> descriptors = gif_image_descriptors(gif);
  ASSERT_EQ(descriptors.size(), 3u);
  // The descriptor takes ten of these thirteen bytes, which leaves three for all that follows it:
  // the third frame is announced but its pixels are missing.
  gif.resize(descriptors[2] + 13);

  std::vector<ImageFrame> frames = decode_gif_frames(gif).value();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay, (FrameDelay{100, 1}));
  EXPECT_EQ(frames[1].delay, (FrameDelay{200, 1}));
  expect_bgra_near_rgba(frame_pixel(frames[0], 2, 2), kRedPixel, 0, "first frame");
  expect_bgra_near_rgba(frame_pixel(frames[1], 2, 2), kBluePixel, 0, "second frame");
}

TEST(ImageDecodingTest, AGifWithoutAFrameThatDecodesIsAnError) {
  // libvips refuses a GIF whose first frame is cut short when the decoder is made.
  EncodedBytes gif = encode_picture(animation_pages({kRedPixel, kBluePixel}, {100, 100}).get(), ".gif");
  // The same cut as above at the first descriptor, so no complete frame remains.
  gif.resize(gif_image_descriptors(gif)[0] + 13);
  EXPECT_FALSE(decode_gif_frames(gif));
  EXPECT_EQ(image_decode_error("GIF").to_string(), "GIF could not be decoded: all frames failed");
}

TEST(ImageDecodingTest, AnAnimatedWebpGivesItsFramesAndAStillOneASingleFrame) {
  std::vector<ImageFrame> frames =
      decode_webp_frames(encode_picture(animation_pages({kRedPixel, kBluePixel}, {40, 80}).get(), ".webp[lossless]"))
          .value();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay, (FrameDelay{40, 1}));
  EXPECT_EQ(frames[1].delay, (FrameDelay{80, 1}));
  expect_bgra_near_rgba(frame_pixel(frames[1], 2, 2), kBluePixel, 0, "second frame");

  // A still WebP goes through the same function and must come back without a delay, as a still
  // image of any other format does.
  frames = decode_webp_frames(encode_picture(solid_picture(4, 4, kBluePixel).get(), ".webp[lossless]")).value();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].delay, FrameDelay{});
}

TEST(ImageDecodingTest, ATruncatedPngFailsWhileDecoding) {
  // The varied pixels keep the PNG from compressing to almost nothing, so half of the file still
  // contains the whole header. The decoder can then be created, and the error must come from the
  // later step, "decoding image".
  DecodingVipsRef noise = test_picture(64, 64, [](uint32_t x, uint32_t y) {
    return PixelRgba{static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * y), static_cast<uint8_t>(y * 53),
                     255};
  });
  EncodedBytes png = encode_picture(noise.get(), ".png");
  png.resize(png.size() / 2);
  base::Result<std::vector<ImageFrame>> frames = decode_raster_image(png, ImageCodec::png);
  ASSERT_FALSE(frames);
  EXPECT_EQ(frames.error().outermost(), "decoding image");
}

TEST(ImageDecodingTest, ADecompressionBombIsRefusedFromItsHeader) {
  base::testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "bomb.png";
  // Only a header is written: 60,000 * 60,000 is 3.6 billion pixels against a limit of 100
  // million. The expected message starts with "creating image decoder", which shows the refusal
  // comes before the pixels are decoded.
  host::shell::testing::write_png_header(path, 60'000, 60'000);
  std::ifstream file(path, std::ios::binary);
  const EncodedBytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_LT(png.size(), 100u) << "a few bytes that claim 3.6 billion pixels";

  base::Result<std::vector<ImageFrame>> frames = decode_raster_image(png, ImageCodec::png);
  ASSERT_FALSE(frames);
  EXPECT_EQ(frames.error().to_string(),
            "creating image decoder: the image of 60000x60000 pixels in 1 frames is larger than the limit of "
            "100000000 pixels");
}

TEST(ImageDecodingTest, EmptyBytesFailWhenTheDecoderIsCreated) {
  base::Result<std::vector<ImageFrame>> raster = decode_raster_image({}, ImageCodec::png);
  ASSERT_FALSE(raster);
  EXPECT_EQ(raster.error().to_string(), "creating image decoder: not a PNG image");
  // Both animation decoders have the same signature, so one loop covers them. Their error has a
  // chain of one: the cause alone, with no context wrapped round it, unlike the raster error
  // above.
  for (auto decode : {&decode_gif_frames, &decode_webp_frames}) {
    base::Result<std::vector<ImageFrame>> frames = decode({});
    ASSERT_FALSE(frames);
    EXPECT_EQ(frames.error().chain().size(), 1u) << frames.error().to_string();
  }
}

TEST(ImageDecodingTest, BytesOfAnotherFormatThanDeclaredAreRefused) {
  // ImageMagick reads drawing languages and PostScript too: only a real BMP or icon reaches it.
  const EncodedBytes drawing = {'p', 'u', 's', 'h', ' ', 'g', 'r', 'a', 'p', 'h', 'i', 'c', '-', 'c', 'o', 'n'};
  for (ImageCodec codec : {ImageCodec::bmp, ImageCodec::ico, ImageCodec::jpeg}) {
    base::Result<std::vector<ImageFrame>> frames = decode_raster_image(drawing, codec);
    ASSERT_FALSE(frames);
    EXPECT_EQ(frames.error().outermost(), "creating image decoder");
  }
  // A valid image is refused as well when it is declared as another format; the decoder does not
  // switch to the format it finds.
  EXPECT_FALSE(decode_raster_image(encode_picture(solid_picture(2, 2, kRedPixel).get(), ".png"), ImageCodec::jpeg));
}

TEST(ImageDecodingTest, SvgIsDrawnByTheRenderer) {
  SvgRenderer svg(std::make_shared<NoAssetSource>());
  const std::string text =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"><rect width="4" height="2" fill="red"/></svg>)";
  std::shared_ptr<DecodedImage> decoded =
      decode_image_by_format(*EncodedImage::make(ImageFormat::Svg, EncodedBytes(text.begin(), text.end())), svg)
          .value();
  ASSERT_EQ(decoded->frames.size(), 1u);
  expect_bgra_near_rgba(frame_pixel(decoded->frames[0], 1, 1), kRedPixel, 0, "svg");
  // Markup that does not parse must come back as an error from the same entry point.
  EXPECT_FALSE(decode_image_by_format(*EncodedImage::make(ImageFormat::Svg, EncodedBytes{'<', 'x'}), svg));
}

TEST(ImageDecodingTest, EqualBytesShareAnIdWhileEveryDecodeGetsANewOne) {
  SvgRenderer svg(std::make_shared<NoAssetSource>());
  const EncodedBytes png = encode_picture(solid_picture(1, 1, kRedPixel).get(), ".png");
  auto first = EncodedImage::make(ImageFormat::Png, png);
  // The same bytes under another format: the id depends on the content and not on the declared
  // format, while one byte less gives a different id.
  auto second = EncodedImage::make(ImageFormat::Jpeg, png);
  EXPECT_EQ(first->id, second->id);
  EXPECT_NE(first->id, EncodedImage::make(ImageFormat::Png, EncodedBytes(png.begin(), png.end() - 1))->id);
  EXPECT_NE(decode_image_by_format(*first, svg).value()->id, decode_image_by_format(*first, svg).value()->id);
}

TEST(ImageDecodingTest, MimeTypesAreMatchedExactly) {
  const std::vector<std::pair<const char*, std::optional<ImageFormat>>> cases = {
      {"image/png", ImageFormat::Png},
      {"image/jpeg", ImageFormat::Jpeg},
      {"image/jpg", ImageFormat::Jpeg},
      {"image/tiff", ImageFormat::Tiff},
      {"image/tif", ImageFormat::Tiff},
      {"image/ico", ImageFormat::Ico},
      {"image/svg+xml", ImageFormat::Svg},
      {"image/x-portable-anymap", ImageFormat::Pnm},
      {"IMAGE/PNG", std::nullopt},
      {"image/avif", std::nullopt},
      {"", std::nullopt},
  };
  // The lookup neither folds case nor guesses: "IMAGE/PNG" and the empty text give nothing, while
  // listed aliases such as "image/jpg" share a format.
  for (const auto& [text, format] : cases) EXPECT_EQ(image_format_from_mime_type(text), format) << text;
}

}  // namespace
}  // namespace brix
