/*
 * Turns a picture file into pixels by way of libvips. open_image_file() and decode_image() lead
 * from a path to an image handle, the functions after them convert colours, scale, blur and
 * combine, and read_pixels() ends the chain with plain bytes. libvips works on demand: an
 * operation mostly describes work that is done once pixels are pulled, so damage in the file's
 * data may first show up as a failure in read_pixels(). Each WallpaperImage owns one reference to
 * its libvips object.
 */
#include "host/shell/wallpaper_image.h"

#include <fcntl.h>
#include <unistd.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string_view>

#include "base/numeric.h"
#include "host/shell/image_library.h"

namespace host::shell {
namespace {

// Raster formats only: the vector and document loaders would read further files or run
// large interpreters on outside input, and the rest are not picture formats.
constexpr std::array<std::string_view, 6> kAllowedLoaders = {
    "VipsForeignLoadJpegSource", "VipsForeignLoadPngSource",  "VipsForeignLoadWebpSource",
    "VipsForeignLoadNsgifSource", "VipsForeignLoadTiffSource", "VipsForeignLoadHeifSource",
};

// Wraps the output of one libvips call; `out` is read only after the call has filled it.
base::Result<WallpaperImage> made(int status, VipsImage** out) {
  if (status != 0) return image_library_failure();
  // `out` comes as a pointer to the pointer because C++ leaves the order of evaluating arguments
  // open: passed by value, it could be read before libvips has set it.
  return WallpaperImage(*out);
}

}  // namespace

WallpaperImage::WallpaperImage(WallpaperImage&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}

WallpaperImage& WallpaperImage::operator=(WallpaperImage&& other) noexcept {
  if (this != &other) {
    if (image_) g_object_unref(image_);
    image_ = std::exchange(other.image_, nullptr);
  }
  return *this;
}

WallpaperImage::~WallpaperImage() {
  if (image_) g_object_unref(image_);
}

// These accessors need an image to be held; a moved-from object has none.
uint32_t WallpaperImage::width() const { return static_cast<uint32_t>(vips_image_get_width(image_)); }
uint32_t WallpaperImage::height() const { return static_cast<uint32_t>(vips_image_get_height(image_)); }
uint32_t WallpaperImage::bands() const { return static_cast<uint32_t>(vips_image_get_bands(image_)); }

base::Result<UniqueFd> open_image_file(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of programs that this process starts.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return base::Error::from_errno(errno);
  return fd;
}

// Takes the larger of the two ratios, so that both sides reach the target, and centres the crop.
// For a 1600x1200 image and an 800x300 target the ratios are 0.5 and 0.25: the image is scaled to
// 800x600 and the crop starts at x 0, y 150. Both image sides must be above zero, since they are
// divisors.
CoverGeometry cover_geometry(PixelSize image, PixelSize target) {
  const auto [iw, ih] = image;
  const auto [tw, th] = target;
  float scale = std::max(static_cast<float>(tw) / static_cast<float>(iw),
                         static_cast<float>(th) / static_cast<float>(ih));
  // The lower bound protects the unsigned subtractions below: if float rounding came out under the
  // target, w1 - tw would wrap to a huge offset.
  uint32_t w1 = std::max(base::saturating_cast<uint32_t>(std::ceil(static_cast<float>(iw) * scale)), tw);
  uint32_t h1 = std::max(base::saturating_cast<uint32_t>(std::ceil(static_cast<float>(ih) * scale)), th);
  return CoverGeometry{
      .scaled_width = w1, .scaled_height = h1, .x = (w1 - tw) / 2, .y = (h1 - th) / 2, .width = tw, .height = th};
}

// The checks run from cheap to costly: file type and size, then the loader, then the dimensions.
// The returned `size` is that of the full picture even when the pixels were decoded smaller.
base::Result<DecodedImage> decode_image(const UniqueFd& file, PixelAccess access, const ImageLimits& limits,
                                        std::optional<PixelSize> cover) {
  TRY(start_image_library());
  struct stat info {};
  // Asking the open descriptor rather than the path means that the answer is about the very file
  // that is read later.
  if (::fstat(file.get(), &info) != 0) return base::Error::from_errno(errno);
  if (!S_ISREG(info.st_mode)) return base::Error("not a regular file");
  if (static_cast<uint64_t>(info.st_size) > limits.max_file_bytes)
    return base::Error(
        fmt::format("the file of {} bytes is larger than the limit of {} bytes", info.st_size, limits.max_file_bytes));

  // The source reads its own duplicate of the descriptor.
  std::unique_ptr<VipsSource, decltype(&g_object_unref)> source(vips_source_new_from_descriptor(file.get()),
                                                                &g_object_unref);
  if (!source) return image_library_failure();
  char head[12];
  // pread leaves the file offset alone, which a duplicated descriptor shares with this one. A
  // failed read gives an empty view.
  const ssize_t head_bytes = ::pread(file.get(), head, sizeof head, 0);
  load_image_module_for(std::string_view(head, head_bytes > 0 ? static_cast<size_t>(head_bytes) : 0));
  const char* loader = vips_foreign_find_load_source(source.get());
  if (loader == nullptr) return base::Error("not an image in a known format");
  if (std::find(kAllowedLoaders.begin(), kAllowedLoaders.end(), loader) == kAllowedLoaders.end())
    return base::Error(fmt::format("not a raster image ({})", loader));

  auto load = [&](int shrink) -> base::Result<WallpaperImage> {
    const VipsAccess mode = access == PixelAccess::single_pass ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM;
    // A file cut short (an interrupted download) is a fault, not a picture with a grey end.
    VipsImage* image =
        shrink > 1 ? vips_image_new_from_source(source.get(), "", "access", mode, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                                "shrink", shrink, nullptr)
                   : vips_image_new_from_source(source.get(), "", "access", mode, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                                nullptr);
    if (image == nullptr) return image_library_failure();
    return WallpaperImage(image);
  };
  // Opening gives the dimensions from the header, so the pixel limit applies before the pixels are
  // decoded.
  WallpaperImage header = TRY(load(1));
  const PixelSize size{header.width(), header.height()};
  // The product is taken in 64 bits: 70000x70000 pixels would already overflow 32.
  if (uint64_t{size.width} * size.height > limits.max_pixels)
    return base::Error(fmt::format("the image of {}x{} pixels is larger than the limit of {} pixels", size.width,
                                   size.height, limits.max_pixels));
  if (cover && std::string_view(loader) == "VipsForeignLoadJpegSource") {
    const CoverGeometry g = cover_geometry(size, *cover);
    // A JPEG can be decoded at a half, a quarter or an eighth of its size, which saves time and
    // memory. The largest step that still covers the scaled size wins, so that only a reduction
    // remains. With 6000x4000 pixels to be scaled to 1920x1280, 8 gives 750 and 4 gives 1500
    // columns, both too few; 2 gives 3000x2000 and is taken.
    int shrink = 8;
    while (shrink > 1 && (size.width / shrink < g.scaled_width || size.height / shrink < g.scaled_height))
      shrink /= 2;
    if (shrink > 1) return DecodedImage{.pixels = TRY(load(shrink)), .size = size};
  }
  return DecodedImage{.pixels = std::move(header), .size = size};
}

base::Result<WallpaperImage> to_srgb(const WallpaperImage& image) {
  VipsImage* out = nullptr;
  WallpaperImage srgb = TRY(made(vips_colourspace(image.vips(), &out, VIPS_INTERPRETATION_sRGB, nullptr), &out));
  // The cast ensures 8 bits per channel, which read_pixels() insists on. `out` can be used again
  // because `srgb` has taken over the first reference.
  return made(vips_cast_uchar(srgb.vips(), &out, nullptr), &out);
}

base::Result<WallpaperImage> to_rgba(const WallpaperImage& image) {
  WallpaperImage bytes = TRY(to_srgb(image));
  VipsImage* out = nullptr;
  // Three bands get an opaque alpha; of more than four, the first four are kept.
  if (bytes.bands() == 3) return made(vips_bandjoin_const1(bytes.vips(), &out, 255.0, nullptr), &out);
  if (bytes.bands() > 4) return made(vips_extract_band(bytes.vips(), &out, 0, "n", 4, nullptr), &out);
  return bytes;
}

base::Result<WallpaperImage> to_rgb(const WallpaperImage& image) {
  WallpaperImage bytes = TRY(to_srgb(image));
  VipsImage* out = nullptr;
  // Blends transparent parts against black, the default of libvips. This has to come before bands
  // are dropped, or the colours hidden under transparent pixels would show.
  if (vips_image_hasalpha(bytes.vips())) bytes = TRY(made(vips_flatten(bytes.vips(), &out, nullptr), &out));
  if (bytes.bands() > 3) return made(vips_extract_band(bytes.vips(), &out, 0, "n", 3, nullptr), &out);
  return bytes;
}

// The factors come from the actual size of `pixels`, not from the original picture, so an image
// decoded smaller also ends at the right size: 3000 columns going to 1920 are scaled by 0.64, even
// if the file has 6000.
base::Result<WallpaperImage> scale_to_cover(const WallpaperImage& pixels, const CoverGeometry& g) {
  VipsImage* out = nullptr;
  // No box pre-shrink: the whole reduction goes through the triangle filter.
  WallpaperImage resized = TRY(made(vips_resize(pixels.vips(), &out, double(g.scaled_width) / pixels.width(),
                                                "vscale", double(g.scaled_height) / pixels.height(), "kernel",
                                                VIPS_KERNEL_LINEAR, "gap", 0.0, nullptr),
                                    &out));
  // Extracting an area that reaches outside the image is an error in libvips, so the crop is
  // trimmed in case the resized image is smaller than planned.
  uint32_t x = std::min(g.x, resized.width()), y = std::min(g.y, resized.height());
  uint32_t w = std::min(g.width, resized.width() - x), h = std::min(g.height, resized.height() - y);
  return made(vips_extract_area(resized.vips(), &out, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                static_cast<int>(h), nullptr),
              &out);
}

base::Result<WallpaperImage> gaussian_blur(const WallpaperImage& image, double sigma) {
  VipsImage* out = nullptr;
  return made(vips_gaussblur(image.vips(), &out, sigma, nullptr), &out);
}

base::Result<WallpaperImage> black_image(uint32_t width, uint32_t height, uint32_t bands) {
  // No earlier image is needed here, so this may be the first use of libvips.
  TRY(start_image_library());
  VipsImage* out = nullptr;
  return made(
      vips_black(&out, static_cast<int>(width), static_cast<int>(height), "bands", static_cast<int>(bands), nullptr),
      &out);
}

// The result keeps the size of `base`: whatever part of `top` lies outside it is cut off, and x
// and y may be negative.
base::Result<WallpaperImage> place_over(const WallpaperImage& base, const WallpaperImage& top, int32_t x, int32_t y) {
  VipsImage* out = nullptr;
  return made(vips_insert(base.vips(), top.vips(), &out, x, y, nullptr), &out);
}

base::Result<PixelBuffer> read_pixels(const WallpaperImage& image) {
  if (vips_image_get_format(image.vips()) != VIPS_FORMAT_UCHAR)
    return base::Error("the pixels are not 8 bits per channel");
  PixelBuffer buffer{.width = image.width(), .height = image.height(), .bands = image.bands(), .bytes = {}};
  // The buffer needs its final size now, because `target` borrows this memory and a later resize
  // could move it away.
  buffer.bytes.resize(size_t{buffer.width} * buffer.height * buffer.bands);
  // The pipeline writes straight into the buffer.
  std::unique_ptr<VipsImage, decltype(&g_object_unref)> target(
      vips_image_new_from_memory(buffer.bytes.data(), buffer.bytes.size(), static_cast<int>(buffer.width),
                                 static_cast<int>(buffer.height), static_cast<int>(buffer.bands), VIPS_FORMAT_UCHAR),
      &g_object_unref);
  if (!target) return image_library_failure();
  // This runs the whole chain of pending operations.
  if (vips_image_write(image.vips(), target.get()) != 0) return image_library_failure();
  return buffer;
}

}  // namespace host::shell
