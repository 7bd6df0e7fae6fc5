#pragma once

// The buttons of the source-preset editor of the designers page, and the feed import's
// submit button: view clicks (view_update.h) over a view that keeps the editor's state, its
// name input and the shared context. The view type is the settings window's; the clicks ask
// no more of it than the members PresetEditingView and FeedImportingView name.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>

#include "src/core/i18n/translate.h"
#include "src/ui/glue/input_updates.h"
#include "src/ui/glue/preset_editor.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/state/source_actions.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::glue {

template <class V>
concept PresetEditingView = requires(V view) {
  requires std::same_as<decltype(view.preset_editor), PresetEditor>;
  requires std::same_as<decltype(view.renaming_preset), std::string>;
  { input_entity(view.preset_name_input) } -> std::same_as<const brix::Entity<brix_kit::InputState>&>;
  { input_entity(view.feed_url_input) } -> std::same_as<const brix::Entity<brix_kit::InputState>&>;
  requires std::same_as<decltype(view.shared), std::shared_ptr<app::AppShared>>;
};

inline constexpr std::string_view kPresetNamePlaceholder = "Preset name";

// "New": naming a new preset, in an emptied input.
template <PresetEditingView V>
auto new_preset_click(brix::WeakEntity<V> view, uint8_t language) {
  return view_click(std::move(view), [language](V& value, brix::Window& window, brix::Context<V>& context) {
    value.preset_editor = PresetEditor::NamingNew;
    start_typing(input_entity(value.preset_name_input), brix::SharedString(i18n::tr(language, kPresetNamePlaceholder)),
                 "", window, context.app());
    context.notify();
  });
}

// "Rename": renaming the current preset, whose name the input starts with, whatever was
// typed before. The preset is the one current when the button was drawn, kept for the save:
// switching presets from the tray meanwhile must not give the typed name to another one.
template <PresetEditingView V>
auto rename_preset_click(brix::WeakEntity<V> view, std::string current_id, std::string current_name, uint8_t language) {
  return view_click(std::move(view), [current_id = std::move(current_id), current_name = std::move(current_name),
                                      language](V& value, brix::Window& window, brix::Context<V>& context) {
    value.preset_editor = PresetEditor::Renaming;
    value.renaming_preset = current_id;
    start_typing(input_entity(value.preset_name_input), brix::SharedString(i18n::tr(language, kPresetNamePlaceholder)),
                 current_name, window, context.app());
    context.notify();
  });
}

// "Delete": asks to confirm first.
template <PresetEditingView V>
auto ask_delete_preset_click(brix::WeakEntity<V> view) {
  return view_click(std::move(view), [](V& value, brix::Window&, brix::Context<V>& context) {
    value.preset_editor = PresetEditor::ConfirmingDelete;
    context.notify();
  });
}

// The confirming "Delete": deletes the preset that was active when the editor's row was
// built, with the shared context; the editor closes either way.
template <PresetEditingView V>
auto confirm_delete_preset_click(brix::WeakEntity<V> view, std::string preset_id) {
  return view_click(std::move(view),
                    [preset_id = std::move(preset_id)](V& value, brix::Window&, brix::Context<V>& context) {
                      if (value.shared) state::delete_profile(*value.shared, preset_id);
                      value.preset_editor = PresetEditor::Closed;
                      context.notify();
                    });
}

// Either "Cancel".
template <PresetEditingView V>
auto close_preset_editor_click(brix::WeakEntity<V> view) {
  return view_click(std::move(view), [](V& value, brix::Window&, brix::Context<V>& context) {
    value.preset_editor = PresetEditor::Closed;
    context.notify();
  });
}

// "Save": the editor closes and the input empties whatever happens; the typed name, trimmed,
// names a new preset or renames the one "Rename" was pressed for when the editor was doing
// that, the name is not blank and the view has the shared context.
template <PresetEditingView V>
void save_preset_name(V& value, brix::Window& window, brix::Context<V>& context) {
  brix::App& app = context.app();
  const std::string name = input_text(input_entity(value.preset_name_input), app);
  const PresetEditor was = value.preset_editor;
  value.preset_editor = PresetEditor::Closed;
  clear_input(input_entity(value.preset_name_input), window, app);
  const state::PresetEditorMode mode = was == PresetEditor::NamingNew  ? state::PresetEditorMode::NewPreset
                                       : was == PresetEditor::Renaming ? state::PresetEditorMode::RenamePreset
                                                                       : state::PresetEditorMode::None;
  state::commit_preset_name(value.shared, mode, name, value.renaming_preset);
  context.notify();
}

template <PresetEditingView V>
auto save_preset_click(brix::WeakEntity<V> view) {
  return view_click(std::move(view), [](V& value, brix::Window& window, brix::Context<V>& context) {
    save_preset_name(value, window, context);
  });
}

// The feed import's view needs no more than the shared context; it names the address input.
template <class V>
concept FeedImportingView = requires(V view) {
  requires std::same_as<decltype(view.shared), std::shared_ptr<app::AppShared>>;
};

// "Import" (and Enter in the address input): while an import runs nothing happens and the
// address stays typed; a blank address does nothing either. Otherwise the trimmed address
// goes to the coordinator and the input empties.
template <FeedImportingView V>
void import_typed_feed(V& value, const brix::Entity<brix_kit::InputState>& input, brix::Window& window,
                       brix::Context<V>& context) {
  brix::App& app = context.app();
  const state::UiStoreHandle* store = state::UiStoreHandle::lookup(app);
  if (store && app.read_entity(store->store).snapshot.import_busy) return;
  if (!state::commit_feed_url(value.shared.get(), input_text(input, app))) return;
  clear_input(input, window, app);
  context.notify();
}

template <FeedImportingView V>
auto submit_feed_url_click(brix::WeakEntity<V> view, brix::Entity<brix_kit::InputState> input) {
  return view_click(std::move(view),
                    [input = std::move(input)](V& value, brix::Window& window, brix::Context<V>& context) {
                      import_typed_feed(value, input, window, context);
                    });
}

}  // namespace kivora::ui::glue
