/*
 * Brings a select in line with the labels and position wanted by a render. PickerSync remembers
 * what was last asked for, and the comparison with it decides between doing nothing, moving the
 * selection and replacing the items.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/select/select_state.h"
#include "src/ui/settings/choice_item.h"
#include "src/ui/settings/settings_view.h"

namespace kivora::ui::settings {

void SettingsView::sync_picker(const ChoiceSelect& select, PickerSync& sync, std::span<const brix::SharedString> labels,
                               bool has_selection, size_t index, brix::Window& window, brix::App& app) {
  using State = brix_kit::SelectState<ChoiceItem>;
  // A position past the labels counts as no selection: index 3 with three labels gives none.
  const std::optional<size_t> wanted =
      has_selection && index < labels.size() ? std::optional<size_t>(index) : std::nullopt;
  const bool same_labels = std::equal(labels.begin(), labels.end(), sync.keys.begin(), sync.keys.end());
  if (same_labels) {
    // Repeated every frame: only a change may notify the select, or an idle page would draw
    // again and again.
    if (wanted == sync.selected) return;
    sync.selected = wanted;
    if (!wanted) return;
    app.update_entity(select,
                      [&](State& state, brix::Context<State>& cx) { state.set_selected_index(wanted, window, cx); });
    return;
  }
  sync.keys.assign(labels.begin(), labels.end());
  sync.selected = wanted;
  // The items go in before the position, which counts in the new list. A position equal to the old
  // one is set again too, since the list it belonged to has been replaced.
  app.update_entity(select, [&](State& state, brix::Context<State>& cx) {
    state.set_items(choice_items_from_labels(labels), window, cx);
    if (wanted) state.set_selected_index(wanted, window, cx);
  });
}

}  // namespace kivora::ui::settings
