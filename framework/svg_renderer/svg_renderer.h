#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "base/result.h"
#include "framework/geometry/geometry.h"
#include "framework/svg_renderer/decoded_image.h"

namespace host {
class SvgDocument;
}

namespace brix {

class AssetSource;
struct SvgFontState;

// How big to draw a document of size (W, H).
namespace svg_size {
struct Width {
  int32_t width;  // uniform scale to this width in device pixels
};
struct Size {
  int32_t width;  // each axis scaled on its own
  int32_t height;
};
struct Scale {
  float factor;
};
}  // namespace svg_size
using SvgSize = std::variant<svg_size::Width, svg_size::Size, svg_size::Scale>;

// The size a monochrome icon is asked for, in device pixels; only the width is used.
struct SvgRenderParams {
  int32_t width = 0;
  int32_t height = 0;
};

// An icon's coverage: one byte per pixel, rows top to bottom, tightly packed.
struct AlphaMask {
  Size<int32_t> size;
  std::vector<uint8_t> bytes;
};

// RGBA pixels with premultiplied alpha, rows of width × 4 bytes.
struct SvgPixmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Turns SVG documents into icon masks and images. Documents come from bytes only: nothing
// they name outside themselves is loaded. SVG text uses the system fonts plus the program's
// two bundled fonts, set up on the first document with text.
class SvgRenderer {
 public:
  static constexpr float MAX_SIZE = 8192.0f;

  explicit SvgRenderer(std::shared_ptr<AssetSource> asset_source);
  ~SvgRenderer();
  SvgRenderer(const SvgRenderer&) = delete;
  SvgRenderer& operator=(const SvgRenderer&) = delete;

  base::Result<AlphaMask> render(const SvgRenderParams& params, std::span<const uint8_t> bytes) const;
  // Drawn at twice the scale, as BGRA with straight alpha and a scale factor of 2.
  base::Result<DecodedImage> render_to_image(std::span<const uint8_t> bytes, float scale) const;
  static base::Result<SvgPixmap> render_pixmap(const host::SvgDocument& tree, const SvgSize& size);

 private:
  base::Result<std::unique_ptr<host::SvgDocument>> parse_tree(std::span<const uint8_t> bytes) const;

  std::shared_ptr<AssetSource> asset_source_;
  std::unique_ptr<SvgFontState> font_state_;
};

}  // namespace brix
