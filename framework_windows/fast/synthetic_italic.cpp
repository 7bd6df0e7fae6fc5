#include "framework_windows/fast/synthetic_italic.h"

#include "base/log.h"
#include "framework_windows/direct_write/direct_write_text_system.h"

namespace brix_windows {

std::shared_ptr<const host::text::Face> with_synthetic_style(const host::text::FontLibrary& library,
                                                             std::shared_ptr<const host::text::Face> face,
                                                             brix::FontStyle style, brix::FontWeight weight) {
  host::text::Simulations simulations = face->simulations();
  if (style != brix::FontStyle::Normal && face->slant() == host::text::Slant::Upright && !simulations.oblique)
    simulations.oblique = true;
  // fontconfig's rule: a bold asked of a face of medium weight or less is emboldened.
  if (weight.value >= 600 && face->weight() <= 500 && !simulations.bold) simulations.bold = true;
  if (simulations == face->simulations()) return face;
  std::shared_ptr<const host::text::Face> simulated = library.with_simulations(*face, simulations);
  if (!simulated) {
    LOG_ERROR(kDirectWriteLog, "could not simulate the style of font family {}", face->family());
    return face;
  }
  return simulated;
}

}  // namespace brix_windows
