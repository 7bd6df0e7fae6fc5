#pragma once

#include <cstdint>
#include <optional>

#include "framework/style/style.h"
#include "lib/flexbox/style.h"

namespace brix {

// A 64-bit Fx hash of exactly what the node-style conversion reads of a style (each field's
// kind and raw value bits), the rem size and the scale factor: equal inputs give equal
// fingerprints, so an unchanged fingerprint means nothing to convert. Paint-only fields do
// not enter it.
uint64_t style_fingerprint(const Style& style, float rem_size, float scale_factor);

// Fingerprints styles, keeping the last two styles' layout fields: neighbours of one style
// (a list's items, a cell's texts) are hashed once, and so is their parent's style between
// runs of them, since comparing fields' bytes costs a fraction of hashing them. Equal bytes
// give an equal fingerprint; fields equal in value but not in their bytes (an absent
// optional's leftover value) are merely hashed again.
class StyleFingerprints {
 public:
  uint64_t of(const Style& style, float rem_size, float scale_factor);

 private:
  struct LayoutFields {
#define BRIX_LAYOUT_FIELD(name, field_type, initial) field_type name;
#define BRIX_NO_PAINT_FIELD(name, field_type, initial)
    BRIX_STYLE_FIELDS(BRIX_LAYOUT_FIELD, BRIX_NO_PAINT_FIELD)
#undef BRIX_LAYOUT_FIELD
#undef BRIX_NO_PAINT_FIELD
  };
  struct Remembered {
    LayoutFields fields;
    float rem_size = 0;
    float scale_factor = 0;
    uint64_t fingerprint = 0;
  };

  static bool same_inputs(const Remembered& remembered, const Style& style, float rem_size, float scale_factor);

  std::optional<Remembered> remembered_[2];
  size_t newest_ = 0;
};

}  // namespace brix
