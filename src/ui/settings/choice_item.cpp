/*
 * Numbers labels in order to make picker items; no labels give no items.
 */
#include "src/ui/settings/choice_item.h"

namespace kivora::ui::settings {

std::vector<ChoiceItem> choice_items_from_labels(std::span<const brix::SharedString> labels, uint64_t first_value) {
  std::vector<ChoiceItem> items;
  items.reserve(labels.size());
  // The size before the push is the item's index: from 10, the third label gets 12.
  for (const brix::SharedString& label : labels) items.push_back({label, first_value + items.size()});
  return items;
}

}  // namespace kivora::ui::settings
