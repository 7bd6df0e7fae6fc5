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

// Fingerprints styles, keeping the last one's layout fields: neighbours of one style (a
// list's items, a cell's texts) are hashed once, since comparing their fields' bytes costs a
// fraction of hashing them. Equal bytes give an equal fingerprint; fields equal in value but
// not in their bytes (an absent optional's leftover value) are merely hashed again.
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

  std::optional<LayoutFields> last_;
  float rem_size_ = 0;
  float scale_factor_ = 0;
  uint64_t fingerprint_ = 0;
};

}  // namespace brix
