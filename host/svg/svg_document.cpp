#include "host/svg/svg_document.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <fmt/format.h>

#include "host/svg/use_expansion.h"

namespace host {
namespace {

// librsvg stops a drawing after following this many references; counted on the markup first, a
// document of nested <use> trees is refused at once instead of after seconds of drawing.
constexpr uint64_t kMaxReferencedElements = 500000;

std::string take_message(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// The document's size in pixels: its width and height when both are absolute, else its view
// box, else 100 × 100, the size a document without either is drawn at.
void intrinsic_size(RsvgHandle* handle, float& width, float& height) {
  double w = 0;
  double h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    return;
  }
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength length_w;
  RsvgLength length_h;
  RsvgRectangle viewbox;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &length_w, &has_height, &length_h, &has_viewbox, &viewbox);
  if (has_viewbox) {
    width = static_cast<float>(viewbox.width);
    height = static_cast<float>(viewbox.height);
  } else {
    width = 100;
    height = 100;
  }
}

}  // namespace

struct SvgDocument::Handle {
  explicit Handle(RsvgHandle* handle) : rsvg(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { g_object_unref(rsvg); }

  RsvgHandle* rsvg;
};

SvgDocument::SvgDocument(base::PassKey<SvgDocument>, std::unique_ptr<Handle> handle, float width, float height,
                         uint64_t use_expansion)
    : handle_(std::move(handle)), width_(width), height_(height), use_expansion_(use_expansion) {}
SvgDocument::~SvgDocument() = default;

base::Result<std::unique_ptr<SvgDocument>> SvgDocument::parse(std::span<const uint8_t> bytes) {
  GError* error = nullptr;
  // From bytes alone: with no base file or URL, librsvg refuses every reference that would load
  // something from outside the document.
  RsvgHandle* rsvg = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  if (!rsvg) return base::Error(fmt::format("SVG data parsing failed cause {}", take_message(error)));
  auto handle = std::make_unique<Handle>(rsvg);
  rsvg_handle_set_dpi(rsvg, 96);
  float width = 0;
  float height = 0;
  intrinsic_size(rsvg, width, height);
  uint64_t use_expansion = count_use_expansion(bytes, kMaxReferencedElements);
  return std::make_unique<SvgDocument>(base::PassKey<SvgDocument>(), std::move(handle), width, height, use_expansion);
}

float SvgDocument::width() const { return width_; }
float SvgDocument::height() const { return height_; }

base::Result<void> SvgDocument::draw(uint8_t* rgba, uint32_t width, uint32_t height, float sx, float sy) const {
  if (use_expansion_ > kMaxReferencedElements) {
    return base::Error(
        fmt::format("SVG rendering failed cause exceeded more than {} referenced elements", kMaxReferencedElements));
  }
  int stride = static_cast<int>(width) * 4;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(rgba, CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                                 static_cast<int>(height), stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::string message = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return base::Error(fmt::format("SVG rendering failed cause {}", message));
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, sx, sy);
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* error = nullptr;
  gboolean drawn = rsvg_handle_render_document(handle_->rsvg, cr, &viewport, &error);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (!drawn) return base::Error(fmt::format("SVG rendering failed cause {}", take_message(error)));
  // Cairo keeps each pixel as one native-endian word 0xAARRGGBB: B, G, R, A in memory here.
  for (size_t i = 0; i < size_t{width} * height; ++i) std::swap(rgba[4 * i], rgba[4 * i + 2]);
  return {};
}

}  // namespace host
