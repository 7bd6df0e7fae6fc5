#pragma once

// What the source-preset editor of the designers page shows, and which of the view's inputs
// an editing view holds.

#include <cstdint>
#include <optional>

#include "framework/app/entity_handle.h"

namespace brix_kit {
class InputState;
}

namespace kivora::ui::glue {

enum class PresetEditor : uint8_t { Closed = 0, NamingNew = 1, Renaming = 2, ConfirmingDelete = 3 };

// A view holds its inputs from its creation on, or from just after it where they are made in
// its window.
inline const brix::Entity<brix_kit::InputState>& input_entity(const brix::Entity<brix_kit::InputState>& input) {
  return input;
}
inline const brix::Entity<brix_kit::InputState>& input_entity(
    const std::optional<brix::Entity<brix_kit::InputState>>& input) {
  return *input;
}

}  // namespace kivora::ui::glue
