/*
 * Draws a bordered panel whose header stays the same while its action row follows the view's
 * editor state: a picker with buttons, a name input, or a question. The rows are built afresh on
 * each call and keep nothing themselves; clicks reach the view through handlers made from a weak
 * handle to it. Drawing does not fill the picker: sync_preset_select pushes the names and the
 * selection from the snapshot and remembers them, so that an unchanged snapshot leaves the picker
 * alone.
 */
#include "src/ui/settings/source_presets.h"

#include <optional>
#include <utility>
#include <vector>

#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/input/text_input.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/select/select.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/glue/preset_editor_clicks.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

brix::SharedString preset_text(uint8_t language, std::string_view english) {
  return brix::SharedString(std::string(i18n::tr(language, english)));
}

brix::AnyElement button(const char* id, brix::SharedString label, brix_kit::ButtonVariant variant,
                        brix_kit::ClickHandler click, brix::App& app) {
  return brix::AnyElement(
      brix_kit::Button(id).label(std::move(label)).variant(variant).on_click(std::move(click)).render(app));
}

brix::Div header(uint8_t language, const ThemeColors& colors) {
  brix::Div column = brix_kit::v_flex();
  // In the wide layout the header stands on one line with the action row and takes the width that
  // row leaves.
  components::share_remaining_room(column.style());
  brix_kit::set_gap(column.style(), Pixels(2));
  return std::move(column)
      .child(brix::AnyElement(components::section_title(preset_text(language, "Source preset"), colors.text)))
      .child(brix::AnyElement(
          components::hint_text(preset_text(language, "Save source combinations and switch from the tray."), colors)));
}

// In the narrow layout the row has a line to itself, so callers pass `narrow` as `end_aligned` to
// push the controls to its far end. The naming row passes false, as its growing input fills the
// line anyway.
brix::Div control_row(float gap, bool end_aligned) {
  brix::Div row = brix_kit::h_flex();
  brix_kit::set_gap(row.style(), Pixels(gap));
  if (end_aligned) row.style().justify_content = brix::AlignContent::End;
  return row;
}

// Serves a new preset and a rename alike: neither this row nor its Save handler is told which it
// is. The handler gets only the view, whose `preset_editor` holds the difference.
brix::Div naming_row(SettingsView& view, bool narrow, uint8_t language, brix::Window& window,
                     brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  brix::Div row = control_row(6, false);
  if (narrow) row.style().size.width = Length::fraction(1);
  // The box is added even when it holds no input, so the buttons keep their place as second and
  // third child.
  brix::Div input_box;
  if (narrow) {
    components::share_remaining_room(input_box.style());
  } else {
    input_box.style().size.width = Length::pixels(176);
  }
  // A view made outside its window (the pages' tests) has no inputs.
  if (view.preset_name_input)
    input_box = std::move(input_box).child(
        brix_kit::TextInput("preset-name-input", *view.preset_name_input).render(window, app));
  return std::move(row)
      .child(brix::AnyElement(std::move(input_box)))
      .child(button("preset-save-btn", preset_text(language, "Save"), brix_kit::ButtonVariant::Primary,
                    glue::save_preset_click(cx.weak_entity()), app))
      .child(button("preset-cancel-btn", preset_text(language, "Cancel"), brix_kit::ButtonVariant::Secondary,
                    glue::close_preset_editor_click(cx.weak_entity()), app));
}

// The id is bound into the Delete handler when the row is drawn. The name is only read while the
// question's text is built, so a view of it is enough.
brix::Div confirming_row(bool narrow, std::string active_id, std::string_view active_name, uint8_t language,
                         const ThemeColors& colors, brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  brix::Div question;
  components::set_text_size(question.style(), 12.5f, 17, colors.text_secondary);
  question = std::move(question).child(brix::SharedString(delete_preset_question(language, active_name)));
  return std::move(control_row(8, narrow))
      .child(brix::AnyElement(std::move(question)))
      .child(button("preset-confirm-del-btn", preset_text(language, "Delete"), brix_kit::ButtonVariant::Danger,
                    glue::confirm_delete_preset_click(cx.weak_entity(), std::move(active_id)), app))
      .child(button("preset-cancel-del-btn", preset_text(language, "Cancel"), brix_kit::ButtonVariant::Secondary,
                    glue::close_preset_editor_click(cx.weak_entity()), app));
}

// `view.preset_select` must hold a picker by now, as it is dereferenced here. Rename takes both id
// and name, so the editor can start from the name shown.
brix::Div idle_row(SettingsView& view, bool narrow, size_t preset_count, std::string active_id, std::string active_name,
                   uint8_t language, brix::Window& window, brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  brix::Div row =
      std::move(control_row(6, narrow))
          .child(brix_kit::Select<ChoiceItem>(*view.preset_select)
                     .width(Pixels(148))
                     .list_width(Pixels(180))
                     .render(window, app))
          .child(button("preset-new-btn", preset_text(language, "New"), brix_kit::ButtonVariant::Secondary,
                        glue::new_preset_click(cx.weak_entity(), language), app))
          .child(button(
              "preset-rename-btn", preset_text(language, "Rename"), brix_kit::ButtonVariant::Secondary,
              glue::rename_preset_click(cx.weak_entity(), std::move(active_id), std::move(active_name), language),
              app));
  // With one preset the row ends at Rename, so the last preset cannot be put up for deletion from
  // here.
  if (preset_count < 2) return row;
  return std::move(row).child(button("preset-delete-ask-btn", preset_text(language, "Delete"),
                                     brix_kit::ButtonVariant::Secondary,
                                     glue::ask_delete_preset_click(cx.weak_entity()), app));
}

}  // namespace

// The name goes in as it stands, quotes in it included: language 0 and Work give `Delete "Work"?`.
std::string delete_preset_question(uint8_t language, std::string_view name) {
  return std::string(i18n::tr(language, "Delete")) + " \"" + std::string(name) + "\"?";
}

brix::Div source_preset_block(SettingsView& view, bool narrow, size_t preset_count, std::string active_id,
                              brix::SharedString active_name, uint8_t language, const ThemeColors& colors,
                              brix::Window& window, brix::Context<SettingsView>& cx) {
  brix::Div row;
  // Only one case runs, so `active_id` may be moved in two of them. There is no default: an editor
  // state without a case would leave `row` an empty box.
  switch (view.preset_editor) {
    case PresetEditor::NamingNew:
    case PresetEditor::Renaming:
      row = naming_row(view, narrow, language, window, cx);
      break;
    case PresetEditor::ConfirmingDelete:
      row = confirming_row(narrow, std::move(active_id), active_name.view(), language, colors, cx);
      break;
    case PresetEditor::Closed:
      row = idle_row(view, narrow, preset_count, std::move(active_id), std::string(active_name.view()), language,
                     window, cx);
      break;
  }

  brix::Div panel = brix_kit::v_flex().id("source-preset-block");
  // The reference points into `panel`, so the styling has to be finished before either return
  // moves `panel` away.
  brix::StyleRefinement& style = panel.style();
  style.size.width = Length::fraction(1);
  brix_kit::set_radius(style, Pixels(6));
  brix_kit::set_border(style, Pixels(1), colors.border);
  brix_kit::set_background(style, colors.card_background);
  brix_kit::set_padding(style, Pixels(16), Pixels(12));
  if (narrow) {
    brix_kit::set_gap(style, Pixels(10));
    return std::move(panel).child(brix::AnyElement(header(language, colors))).child(brix::AnyElement(std::move(row)));
  }
  // The panel itself is a column, so the wide layout needs this inner line to set header and row
  // side by side at opposite ends.
  brix::Div line = brix_kit::h_flex();
  line.style().size.width = Length::fraction(1);
  line.style().justify_content = brix::AlignContent::SpaceBetween;
  brix_kit::set_gap(line.style(), Pixels(16));
  line = std::move(line).child(brix::AnyElement(header(language, colors))).child(brix::AnyElement(std::move(row)));
  return std::move(panel).child(brix::AnyElement(std::move(line)));
}

void sync_preset_select(SettingsView& view, const app::UiSnapshot& snapshot, brix::Window& window, brix::App& app) {
  const std::vector<brix::SharedString>& names = snapshot.profile_names;
  // An index outside the names becomes no selection: with two names, 1 selects the second and 2
  // selects nothing.
  const std::optional<size_t> selected = snapshot.active_profile_index < names.size()
                                             ? std::optional<size_t>(snapshot.active_profile_index)
                                             : std::nullopt;
  // Refilled before the early return below, because ids can change while the names stay equal; a
  // kept list would then tie a picked row to an old id.
  view.preset_select_ids.clear();
  for (const app::ProfileEntry& profile : snapshot.profiles) view.preset_select_ids.push_back(profile.id);
  PickerSync& sync = view.preset_select_sync;
  const bool same_names = sync.keys == names;
  if (same_names && sync.selected == selected) return;
  app.update_entity(*view.preset_select, [&](brix_kit::SelectState<ChoiceItem>& select,
                                             brix::Context<brix_kit::SelectState<ChoiceItem>>& cx) {
    // New items go in before the index, which counts within them. When only the active preset
    // changed, the items are left as they are.
    if (!same_names) select.set_items(choice_items_from_labels(names), window, cx);
    select.set_selected_index(selected, window, cx);
  });
  sync.keys = names;
  sync.selected = selected;
}

}  // namespace kivora::ui::settings
