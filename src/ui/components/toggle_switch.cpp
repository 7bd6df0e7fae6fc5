/*
 * Configures the kit's switch from the app's flags, turning `enabled` into the kit's opposite
 * `disabled` and adding a translated label that names the current position, not the one a click
 * leads to.
 */
#include "src/ui/components/toggle_switch.h"

#include <utility>

#include "src/core/i18n/translate.h"

namespace kivora::ui::components {

brix_kit::Switch toggle_switch(brix::ElementId id, uint8_t language, bool on, bool enabled, bool with_label,
                               brix_kit::SwitchChangeHandler on_change) {
  brix_kit::Switch control(std::move(id));
  if (with_label)
    return std::move(control)
        .label(brix::SharedString::from_static(i18n::tr(language, on ? "On" : "Off")))
        .checked(on)
        .disabled(!enabled)
        .on_change(std::move(on_change));
  return std::move(control).checked(on).disabled(!enabled).on_change(std::move(on_change));
}

}  // namespace kivora::ui::components
