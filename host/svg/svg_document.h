#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/pass_key.h"
#include "base/result.h"

namespace host {

// A parsed SVG document, drawn by librsvg into pixel buffers. Parsed from bytes alone, with no
// base address: nothing it names outside itself (files, URLs) is ever loaded; only data: URLs
// inside the document are.
class SvgDocument {
  struct Handle;

 public:
  // Fails with "SVG data parsing failed cause {}" when the bytes are no SVG document.
  static base::Result<std::unique_ptr<SvgDocument>> parse(std::span<const uint8_t> bytes);
  SvgDocument(base::PassKey<SvgDocument>, std::unique_ptr<Handle> handle, float width, float height,
              uint64_t use_expansion);
  ~SvgDocument();

  // The document's own size in pixels (96 per inch): its width and height, else its view box,
  // else 100 × 100.
  float width() const;
  float height() const;

  // Draws the document into a transparent buffer of width × height RGBA pixels with
  // premultiplied alpha (rows of width × 4 bytes), x scaled by sx and y by sy.
  base::Result<void> draw(uint8_t* rgba, uint32_t width, uint32_t height, float sx, float sy) const;

 private:
  std::unique_ptr<Handle> handle_;
  float width_;
  float height_;
  uint64_t use_expansion_;  // elements its <use> trees instantiate (capped)
};

}  // namespace host
