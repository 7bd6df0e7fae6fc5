#include "framework/text_system/text_style.h"

namespace brix {

void TextStyleRefinement::refine(const TextStyleRefinement& source) {
#define BRIX_TEXT_STYLE_REFINE(name, type) \
  if (source.name) name = source.name;
  BRIX_TEXT_STYLE_FIELDS(BRIX_TEXT_STYLE_REFINE)
#undef BRIX_TEXT_STYLE_REFINE
}

bool TextStyleRefinement::is_empty() const {
#define BRIX_TEXT_STYLE_UNSET(name, type) &&!name
  return true BRIX_TEXT_STYLE_FIELDS(BRIX_TEXT_STYLE_UNSET);
#undef BRIX_TEXT_STYLE_UNSET
}

}  // namespace brix
