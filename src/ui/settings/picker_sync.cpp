#include <algorithm>
#include <optional>

#include "framework/app/context.h"
#include "kit/select/select_state.h"
#include "src/ui/settings/settings_view.h"

namespace kivora::ui::settings {

void SettingsView::sync_picker(const ChoiceSelect& select, PickerSync& sync, std::span<const brix::SharedString> labels,
                               bool has_selection, size_t index, brix::Window& window,
                               brix::Context<SettingsView>& cx) {
  const bool valid = has_selection && index < labels.size();
  const std::optional<size_t> wanted = valid ? std::optional<size_t>(index) : std::nullopt;
  brix::App& app = cx.app();
  if (std::equal(labels.begin(), labels.end(), sync.keys.begin(), sync.keys.end())) {
    if (sync.selected == wanted) return;
    sync.selected = wanted;
    // An invalid selection leaves the kit's own as it is: the user may have chosen since.
    if (valid) {
      app.update_entity(select, [&](brix_kit::SelectState<ChoiceItem>& state,
                                    brix::Context<brix_kit::SelectState<ChoiceItem>>& select_cx) {
        state.set_selected_index(index, window, select_cx);
      });
    }
    return;
  }
  sync.keys.assign(labels.begin(), labels.end());
  sync.selected = wanted;
  app.update_entity(select, [&](brix_kit::SelectState<ChoiceItem>& state,
                                brix::Context<brix_kit::SelectState<ChoiceItem>>& select_cx) {
    state.set_items(choice_items_from_labels(labels), window, select_cx);
    if (valid) state.set_selected_index(index, window, select_cx);
  });
}

}  // namespace kivora::ui::settings
