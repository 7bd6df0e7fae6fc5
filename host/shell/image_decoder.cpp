/*
 * Decodes in-memory images with libvips, using the one loader that belongs to the stated codec.
 * create() checks the signature, opens the first page, applies the limits to the header's figures
 * and keeps the opened image. decode() and decode_frame() then pull pixels, reopening the bytes
 * when they need another access order or another page, and both finish in rgba_frame(). The
 * caller's bytes are referred to and not copied, so they must stay valid and unchanged as long as
 * the decoder is used.
 */
#include "host/shell/image_decoder.h"

#include <fmt/format.h>
#include <vips/vips.h>

#include <string_view>
#include <utility>

#include "host/shell/image_library.h"
#include "host/shell/wallpaper_image.h"

namespace host::shell {
namespace {

constexpr std::string_view codec_name(ImageCodec codec) {
  switch (codec) {
    case ImageCodec::png:
      return "PNG";
    case ImageCodec::jpeg:
      return "JPEG";
    case ImageCodec::webp:
      return "WebP";
    case ImageCodec::gif:
      return "GIF";
    case ImageCodec::bmp:
      return "BMP";
    case ImageCodec::tiff:
      return "TIFF";
    case ImageCodec::ico:
      return "ICO";
    case ImageCodec::pnm:
      return "PNM";
  }
  return "image";
}

// BMP and ICO have no loader of libvips's own: they go to ImageMagick, which reads a great many
// formats (PostScript and drawing languages among them), so only bytes that open with the
// format's own signature are handed to it.
bool uses_image_magick(ImageCodec codec) { return codec == ImageCodec::bmp || codec == ImageCodec::ico; }

// Callers ask this only for BMP and ICO, so whatever is not BMP is tested as an icon. The bytes 0
// 0 1 0 2 0 pass as an icon directory with two entries; with 0 0 at the end they fail.
bool has_magick_signature(std::span<const uint8_t> bytes, ImageCodec codec) {
  if (codec == ImageCodec::bmp) return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  // An icon directory: reserved 0, type 1, at least one entry.
  return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0 &&
         (bytes[4] != 0 || bytes[5] != 0);
}

// The one loader that may read the codec's bytes: never one libvips would pick by sniffing.
const char* loader_of(ImageCodec codec) {
  switch (codec) {
    case ImageCodec::png:
      return "pngload_buffer";
    case ImageCodec::jpeg:
      return "jpegload_buffer";
    case ImageCodec::webp:
      return "webpload_buffer";
    case ImageCodec::gif:
      return "gifload_buffer";
    case ImageCodec::tiff:
      return "tiffload_buffer";
    // PNM is read through a VipsSource, which is why is_codec and load_with_codec wrap the bytes
    // for it.
    case ImageCodec::pnm:
      return "ppmload_source";
    case ImageCodec::bmp:
    case ImageCodec::ico:
      return "magickload_buffer";
  }
  return "";
}

// These two codecs are the ones whose loader calls take a page, so frame counts, frame limits and
// delays apply to them alone.
bool animates(ImageCodec codec) { return codec == ImageCodec::gif || codec == ImageCodec::webp; }

using SourceRef = std::unique_ptr<VipsSource, decltype(&g_object_unref)>;

// The source points into the bytes, which must outlive it and the image loaded from it.
SourceRef memory_source(std::span<const uint8_t> bytes) {
  return SourceRef(vips_source_new_from_memory(bytes.data(), bytes.size()), &g_object_unref);
}

// Pages `page` to `page + pages` of the image (pages -1: all of them), with the codec's own
// loader. The bytes are read in place.
VipsImage* load_with_codec(std::span<const uint8_t> bytes, ImageCodec codec, VipsAccess access, VipsFailOn fail_on,
                           int page, int pages) {
  // The libvips call takes a non-const pointer, though the loaders only read from it.
  void* data = const_cast<uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  VipsImage* out = nullptr;
  // Stays at failure if no source can be made for PNM, so that case returns null as well.
  int status = -1;
  switch (codec) {
    case ImageCodec::png:
      status = vips_pngload_buffer(data, size, &out, "access", access, "fail_on", fail_on, nullptr);
      break;
    case ImageCodec::jpeg:
      status = vips_jpegload_buffer(data, size, &out, "access", access, "fail_on", fail_on, nullptr);
      break;
    case ImageCodec::webp:
      status = vips_webpload_buffer(data, size, &out, "access", access, "fail_on", fail_on, "page", page, "n", pages,
                                    nullptr);
      break;
    case ImageCodec::gif:
      status = vips_gifload_buffer(data, size, &out, "access", access, "fail_on", fail_on, "page", page, "n", pages,
                                   nullptr);
      break;
    case ImageCodec::tiff:
      status = vips_tiffload_buffer(data, size, &out, "access", access, "fail_on", fail_on, nullptr);
      break;
    case ImageCodec::bmp:
    case ImageCodec::ico:
      status = vips_magickload_buffer(data, size, &out, "access", access, "fail_on", fail_on, nullptr);
      break;
    case ImageCodec::pnm:
      if (SourceRef source = memory_source(bytes))
        status = vips_ppmload_source(source.get(), &out, "access", access, "fail_on", fail_on, nullptr);
      break;
  }
  return status == 0 ? out : nullptr;
}

// BMP and ICO are judged by signature alone, which works before the ImageMagick module is loaded.
// The others are put to their own loader's test.
bool is_codec(std::span<const uint8_t> bytes, ImageCodec codec) {
  if (bytes.empty()) return false;
  if (uses_image_magick(codec)) return has_magick_signature(bytes, codec);
  if (codec == ImageCodec::pnm) {
    SourceRef source = memory_source(bytes);
    return source && vips_foreign_is_a_source(loader_of(codec), source.get());
  }
  return vips_foreign_is_a_buffer(loader_of(codec), bytes.data(), bytes.size());
}

// One page of the image (all of it for a still one). A fault in the pixel data ends the
// decode: a truncated file is not a picture with a grey end, and an animation's broken frame
// is not a frame.
base::Result<WallpaperImage> load_page(std::span<const uint8_t> bytes, ImageCodec codec, VipsAccess access,
                                       std::optional<uint32_t> page) {
  // Failing on errors is the stricter level and includes truncation, so a single frame is held to
  // more than a still image is.
  const VipsFailOn fail_on = page ? VIPS_FAIL_ON_ERROR : VIPS_FAIL_ON_TRUNCATED;
  // One page is requested even when none is named. Asking for more would stack an animation's
  // frames into one tall image.
  VipsImage* image = load_with_codec(bytes, codec, access, fail_on, page ? static_cast<int>(*page) : 0, 1);
  if (image == nullptr) return image_library_failure();
  return WallpaperImage(image);
}

// Three-channel pixels read straight into a four-channel buffer and spread out from the back,
// in place: libvips would add the alpha channel in one more pass of its pipeline.
base::Result<RgbaFrame> rgba_frame(const WallpaperImage& image) {
  WallpaperImage srgb = TRY(to_srgb(image));
  if (srgb.bands() != 3) {
    // Grey images or those that already have alpha take the general path; only three-band images
    // can be spread in place.
    PixelBuffer pixels = TRY(read_pixels(TRY(to_rgba(srgb))));
    return RgbaFrame{.width = pixels.width, .height = pixels.height, .rgba = std::move(pixels.bytes), .delay_ms = 0};
  }
  // Widened before multiplying, so the product is not computed in 32 bits.
  const size_t count = size_t{srgb.width()} * srgb.height();
  std::vector<uint8_t> rgba(count * 4);
  // The target writes into the front three quarters of the vector without owning it, so the vector
  // must not be resized while the target exists.
  std::unique_ptr<VipsImage, decltype(&g_object_unref)> target(
      vips_image_new_from_memory(rgba.data(), count * 3, static_cast<int>(srgb.width()),
                                 static_cast<int>(srgb.height()), 3, VIPS_FORMAT_UCHAR),
      &g_object_unref);
  // libvips works lazily: this write runs the decode, so broken pixel data shows up here and not
  // when the image is opened.
  if (!target || vips_image_write(srgb.vips(), target.get()) != 0) return image_library_failure();
  // Going backwards keeps unread bytes intact. With two pixels, the second moves from bytes 3-5 to
  // 4-6 and gets alpha at 7; only then does the first get its alpha at 3, a byte already read.
  // Blue is moved before green and red for the same reason.
  for (size_t i = count; i-- > 0;) {
    rgba[i * 4 + 3] = 255;
    rgba[i * 4 + 2] = rgba[i * 3 + 2];
    rgba[i * 4 + 1] = rgba[i * 3 + 1];
    rgba[i * 4] = rgba[i * 3];
  }
  return RgbaFrame{.width = srgb.width(), .height = srgb.height(), .rgba = std::move(rgba), .delay_ms = 0};
}

base::Error over_limit(std::string what, uint64_t needed, uint64_t limit) {
  return base::Error(fmt::format("{} needs {} bytes, more than the limit of {} bytes", what, needed, limit));
}

}  // namespace

// What create() learned and the later calls reuse; the image is the first page, opened for
// sequential reading.
struct ImageDecoder::Header {
  WallpaperImage image;
  std::vector<int> delays_ms;  // of every frame of an animation, as far as the file gives them
};

namespace {

// The delays of all frames, read from the header of the whole animation.
std::vector<int> frame_delays(std::span<const uint8_t> bytes, ImageCodec codec) {
  // Opens all pages, but only metadata is used, so no pixels are decoded and faults in them are
  // tolerated.
  WallpaperImage all(load_with_codec(bytes, codec, VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_NONE, 0, -1));
  if (all.vips() == nullptr) {
    // Missing delays do not fail the image. The message is cleared so that it does not turn up in
    // a later, unrelated error.
    vips_error_clear();
    return {};
  }
  int* delays = nullptr;
  int count = 0;
  if (vips_image_get_typeof(all.vips(), "delay") == 0 ||
      vips_image_get_array_int(all.vips(), "delay", &delays, &count) != 0)
    return {};
  // The array belongs to the image, so it is copied before the image goes away.
  return std::vector<int>(delays, delays + count);
}

}  // namespace

ImageDecoder::ImageDecoder(std::span<const uint8_t> bytes, ImageCodec codec, std::unique_ptr<Header> header,
                           uint32_t frame_count)
    : bytes_(bytes), codec_(codec), header_(std::move(header)), frame_count_(frame_count) {}
// Defaulted here, where Header is a complete type, as the unique_ptr needs that to destroy it.
ImageDecoder::ImageDecoder(ImageDecoder&&) noexcept = default;
ImageDecoder& ImageDecoder::operator=(ImageDecoder&&) noexcept = default;
ImageDecoder::~ImageDecoder() = default;

base::Result<ImageDecoder> ImageDecoder::create(std::span<const uint8_t> bytes, ImageCodec codec,
                                                const DecoderLimits& limits) {
  TRY(start_image_library());
  const std::string_view name = codec_name(codec);
  // The module must be in before load_page needs its loader, and the signature is checked first so
  // that other bytes do not cause it to load.
  if (uses_image_magick(codec) && has_magick_signature(bytes, codec)) load_image_module(ImageModule::image_magick);
  if (!is_codec(bytes, codec)) return base::Error(fmt::format("not a {} image", name));
  WallpaperImage image = TRY(load_page(bytes, codec, VIPS_ACCESS_SEQUENTIAL, std::nullopt));
  const uint64_t width = image.width();
  const uint64_t height = static_cast<uint64_t>(vips_image_get_page_height(image.vips()));
  // The header gives the page count of the whole file although one page was opened. A multi-page
  // TIFF counts as one frame.
  const uint32_t frames =
      animates(codec) ? static_cast<uint32_t>(std::max(vips_image_get_n_pages(image.vips()), 1)) : 1;
  const uint64_t pixels = width * height * frames;
  if (limits.max_pixels != 0 && pixels > limits.max_pixels)
    return base::Error(fmt::format("the image of {}x{} pixels in {} frames is larger than the limit of {} pixels",
                                   width, height, frames, limits.max_pixels));
  const uint64_t frame_bytes = width * height * 4;
  // The decoded samples and the RGBA copy exist together, so both count. A 1000x500 image with
  // three 16-bit bands needs 3,000,000 bytes of samples plus 2,000,000 of RGBA. Animations pass
  // this check too, for one frame.
  const uint64_t samples = width * height * image.bands() * vips_format_sizeof(vips_image_get_format(image.vips()));
  if (limits.max_allocation_bytes != 0 && samples + frame_bytes > limits.max_allocation_bytes)
    return over_limit(fmt::format("decoding the image of {}x{} pixels", width, height), samples + frame_bytes,
                      limits.max_allocation_bytes);
  // For 10 frames of 100x100 pixels, 40,000 bytes are held against the frame limit and 400,000
  // against the total.
  if (animates(codec)) {
    if (limits.max_frame_bytes != 0 && frame_bytes > limits.max_frame_bytes)
      return over_limit(fmt::format("a frame of {}x{} pixels", width, height), frame_bytes, limits.max_frame_bytes);
    if (limits.max_total_frame_bytes != 0 && frame_bytes * frames > limits.max_total_frame_bytes)
      return over_limit(fmt::format("{} frames of {}x{} pixels", frames, width, height), frame_bytes * frames,
                        limits.max_total_frame_bytes);
  }
  // Read only once the limits have been met.
  std::vector<int> delays = animates(codec) ? frame_delays(bytes, codec) : std::vector<int>{};
  return ImageDecoder(bytes, codec, std::make_unique<Header>(Header{std::move(image), std::move(delays)}), frames);
}

base::Result<ImageOrientation> ImageDecoder::orientation() const {
  const VipsImage* image = header_->image.vips();
  if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) == 0) return ImageOrientation{1};
  int value = 1;
  if (vips_image_get_int(const_cast<VipsImage*>(image), VIPS_META_ORIENTATION, &value) != 0)
    return image_library_failure();
  // Checked before the cast to 8 bits, which would turn 257 into a valid-looking 1.
  if (value < 1 || value > 8) return base::Error(fmt::format("an orientation of {}", value));
  return static_cast<ImageOrientation>(value);
}

base::Result<RgbaFrame> ImageDecoder::decode(ImageOrientation orientation) const {
  // Unturned pixels are read in file order, so the image opened by create() will do.
  if (orientation == 1) return rgba_frame(header_->image);
  // Turning reads the pixels out of order, so the file is decoded whole first.
  WallpaperImage image = TRY(load_page(bytes_, codec_, VIPS_ACCESS_RANDOM, std::nullopt));
  VipsImage* out = nullptr;
  // The tag is set on a copy, since libvips may share an image and its metadata. It replaces the
  // file's own tag, so autorot turns by the orientation the caller passed.
  if (vips_copy(image.vips(), &out, nullptr) != 0) return image_library_failure();
  WallpaperImage tagged(out);
  vips_image_set_int(tagged.vips(), VIPS_META_ORIENTATION, orientation);
  if (vips_autorot(tagged.vips(), &out, nullptr) != 0) return image_library_failure();
  // Width and height are taken from the turned image, so a quarter turn exchanges them.
  return rgba_frame(WallpaperImage(out));
}

base::Result<RgbaFrame> ImageDecoder::decode_frame(uint32_t index) const {
  WallpaperImage image = TRY(load_page(bytes_, codec_, VIPS_ACCESS_SEQUENTIAL, index));
  RgbaFrame frame = TRY(rgba_frame(image));
  const std::vector<int>& delays = header_->delays_ms;
  // A missing, zero or negative delay leaves the 0 that rgba_frame set.
  if (index < delays.size() && delays[index] > 0) frame.delay_ms = static_cast<uint32_t>(delays[index]);
  return frame;
}

}  // namespace host::shell
