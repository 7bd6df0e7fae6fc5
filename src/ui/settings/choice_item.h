#pragma once

// The item of every settings picker: the text shown and the value a choice reports.

#include <cstdint>
#include <span>
#include <vector>

#include "framework/support/shared_string.h"

namespace kivora::ui::settings {

struct ChoiceItem {
  brix::SharedString label;
  uint64_t value = 0;

  friend bool operator==(const ChoiceItem&, const ChoiceItem&) = default;
};

// One item per label, in order, valued from `first_value` up: the pickers start at 0, so an
// item's value is its position.
std::vector<ChoiceItem> choice_items_from_labels(std::span<const brix::SharedString> labels, uint64_t first_value = 0);

}  // namespace kivora::ui::settings
