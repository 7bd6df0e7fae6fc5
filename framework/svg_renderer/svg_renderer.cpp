#include "framework/svg_renderer/svg_renderer.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "base/log.h"
#include "base/numeric.h"
#include "base/overloaded.h"
#include "framework/assets/asset_source.h"
#include "framework/svg_renderer/svg_font_state.h"
#include "host/svg/svg_document.h"

namespace brix {
namespace {

// Four bytes per pixel must stay countable in 32 bits.
constexpr uint32_t kMaxPixmapWidth = 536'870'911;

// Whether the document has text, and so needs fonts: an element named text, with or without
// a namespace prefix.
bool has_text(std::span<const uint8_t> bytes) {
  std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return view.find("<text") != std::string_view::npos || view.find(":text") != std::string_view::npos;
}

}  // namespace

SvgRenderer::SvgRenderer(std::shared_ptr<AssetSource> asset_source)
    : asset_source_(std::move(asset_source)), font_state_(std::make_unique<SvgFontState>()) {}
SvgRenderer::~SvgRenderer() = default;

base::Result<std::unique_ptr<host::SvgDocument>> SvgRenderer::parse_tree(std::span<const uint8_t> bytes) const {
  if (has_text(bytes)) font_state_->use_on_this_thread(*asset_source_);
  return host::SvgDocument::parse(bytes);
}

base::Result<SvgPixmap> SvgRenderer::render_pixmap(const host::SvgDocument& tree, const SvgSize& size) {
  float doc_w = tree.width();
  float doc_h = tree.height();
  auto [w, h] =
      std::visit(base::Overloaded{[&](const svg_size::Width& s) {
                                    float k = static_cast<float>(s.width) / doc_w;
                                    return std::pair{doc_w * k, doc_h * k};
                                  },
                                  [](const svg_size::Size& s) {
                                    return std::pair{static_cast<float>(s.width), static_cast<float>(s.height)};
                                  },
                                  [&](const svg_size::Scale& s) {
                                    return std::pair{doc_w * s.factor, doc_h * s.factor};
                                  }},
                 size);
  if (w > MAX_SIZE) {
    LOG_WARN("brix::svg_renderer", "Attempted to render pixmap where width ({}) > MAX_SIZE ({})", w, MAX_SIZE);
  }
  if (h > MAX_SIZE) {
    LOG_WARN("brix::svg_renderer", "Attempted to render pixmap where height ({}) > MAX_SIZE ({})", h, MAX_SIZE);
  }
  float k = base::float_min(base::float_min(MAX_SIZE / w, MAX_SIZE / h), 1.0f);
  w *= k;
  h *= k;
  uint32_t width = base::saturating_cast<uint32_t>(w);
  uint32_t height = base::saturating_cast<uint32_t>(h);
  if (width == 0 || height == 0 || width > kMaxPixmapWidth) return base::Error("SVG has an invalid size");

  SvgPixmap pixmap{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0)};
  TRY(tree.draw(pixmap.rgba.data(), width, height, w / doc_w, h / doc_h));
  return pixmap;
}

base::Result<AlphaMask> SvgRenderer::render(const SvgRenderParams& params, std::span<const uint8_t> bytes) const {
  std::unique_ptr<host::SvgDocument> tree = TRY(parse_tree(bytes));
  SvgPixmap pixmap = TRY(render_pixmap(*tree, svg_size::Width{params.width}));
  tree.reset();
  AlphaMask mask{{static_cast<int32_t>(pixmap.width), static_cast<int32_t>(pixmap.height)}, {}};
  mask.bytes.resize(size_t{pixmap.width} * pixmap.height);
  for (size_t i = 0; i < mask.bytes.size(); ++i) mask.bytes[i] = pixmap.rgba[4 * i + 3];
  return mask;
}

base::Result<DecodedImage> SvgRenderer::render_to_image(std::span<const uint8_t> bytes, float scale) const {
  std::unique_ptr<host::SvgDocument> tree = TRY(parse_tree(bytes));
  SvgPixmap pixmap = TRY(render_pixmap(*tree, svg_size::Scale{2 * scale}));
  tree.reset();
  // Premultiplied RGBA becomes straight BGRA; a transparent pixel keeps its (zero) bytes.
  std::vector<uint8_t>& px = pixmap.rgba;
  for (size_t i = 0; i < px.size(); i += 4) {
    std::swap(px[i], px[i + 2]);
    uint8_t alpha = px[i + 3];
    if (alpha == 0) continue;
    float a = static_cast<float>(alpha) / 255.0f;
    for (size_t c = i; c < i + 3; ++c) {
      px[c] = static_cast<uint8_t>(std::min(255.0f, std::trunc(static_cast<float>(px[c]) / a)));
    }
  }
  DecodedImage image;
  image.id = next_image_id();
  image.frames.push_back({pixmap.width, pixmap.height, std::move(px), FrameDelay{}});
  image.scale_factor = 2.0f;
  return image;
}

}  // namespace brix
