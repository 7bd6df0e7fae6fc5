#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/shell/unique_fd.h"

struct _VipsImage;

// Decoding and resampling of wallpaper images, on libvips. Images come from outside (feeds,
// downloads), so every decode is held to limits before a pixel is decoded, and only raster
// formats are read.
namespace host::shell {

struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct ImageLimits {
  uint64_t max_file_bytes = 64ull << 20;
  uint64_t max_pixels = 100'000'000;
};

// How the decoded pixels will be read: one top-to-bottom pass streams the file through a few
// lines of memory; several passes (the same image drawn in several places) decode it whole.
enum class PixelAccess : uint8_t { single_pass, repeated };

// An image as a libvips pipeline: nothing is computed until its pixels are read.
class WallpaperImage {
 public:
  explicit WallpaperImage(_VipsImage* owned) : image_(owned) {}
  WallpaperImage(WallpaperImage&& other) noexcept;
  WallpaperImage& operator=(WallpaperImage&& other) noexcept;
  WallpaperImage(const WallpaperImage&) = delete;
  WallpaperImage& operator=(const WallpaperImage&) = delete;
  ~WallpaperImage();

  uint32_t width() const;
  uint32_t height() const;
  uint32_t bands() const;
  _VipsImage* vips() const { return image_; }

 private:
  _VipsImage* image_ = nullptr;
};

// Pixels of 8 bits per channel, rows top to bottom without padding.
struct PixelBuffer {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bands = 0;
  std::vector<uint8_t> bytes;
};

// The scaled size and the centred cut that make an image of iw × ih cover tw × th ("fill"):
// the image scaled by the larger of the two ratios (in single precision, sizes rounded up and
// never below the target), then the target's size cut from its centre.
struct CoverGeometry {
  uint32_t scaled_width = 0;
  uint32_t scaled_height = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const CoverGeometry&, const CoverGeometry&) = default;
};
CoverGeometry cover_geometry(PixelSize image, PixelSize target);

// A decoded picture: its pixels may stand for it at a fraction of its size.
struct DecodedImage {
  WallpaperImage pixels;
  PixelSize size;  // of the picture in the file
};

// Opens the file for reading; the error is the system's ("No such file or directory").
base::Result<UniqueFd> open_image_file(const std::string& path);

// Reads the header of an opened image file, its format known by its leading signature bytes,
// and refuses a file or an image beyond the limits or in a format that is not a raster one.
// With `cover`, a format that can decode at a power-of-two fraction of its size (JPEG: in the
// frequency domain, which filters as it reduces) does so, as far as that still leaves the
// scaled size that covering `cover` needs; the resampling filter makes the rest of the
// reduction. Errors in the pixel data show when the pixels are read.
base::Result<DecodedImage> decode_image(const UniqueFd& file, PixelAccess access, const ImageLimits& limits = {},
                                        std::optional<PixelSize> cover = std::nullopt);

// The image in sRGB with 8 bits per channel, its alpha kept when it has one.
base::Result<WallpaperImage> to_srgb(const WallpaperImage& image);
// The image in sRGB with 8 bits per channel: four channels, opaque where the file had no alpha.
base::Result<WallpaperImage> to_rgba(const WallpaperImage& image);
// The image in sRGB with 8 bits per channel, three channels, transparent parts on black.
base::Result<WallpaperImage> to_rgb(const WallpaperImage& image);

// The pixels resized to the geometry's scaled size with the triangle (bilinear) filter, then
// the geometry's cut taken out.
base::Result<WallpaperImage> scale_to_cover(const WallpaperImage& pixels, const CoverGeometry& geometry);

base::Result<WallpaperImage> gaussian_blur(const WallpaperImage& image, double sigma);

// A black image of the given size and channel count.
base::Result<WallpaperImage> black_image(uint32_t width, uint32_t height, uint32_t bands);
// `top` placed over `base` with its top-left corner at x, y; parts outside `base` are cut.
base::Result<WallpaperImage> place_over(const WallpaperImage& base, const WallpaperImage& top, int32_t x, int32_t y);

// Computes the pipeline; this is where faults in the file's pixel data show.
base::Result<PixelBuffer> read_pixels(const WallpaperImage& image);

}  // namespace host::shell
