#pragma once

// The settings window's root view: the page shown and everything the pages keep from one
// render to the next (the kit's inputs, which designer is open or under the pointer, the
// preset editor, the preview rotation), and the subscriptions that wire the inputs and the UI
// store to it. It renders again after every notification of the store.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fx_hash.h"
#include "framework/app/entity_handle.h"
#include "framework/app/subscription.h"
#include "framework/geometry/geometry.h"
#include "framework/scheduler/task.h"
#include "framework/support/shared_string.h"
#include "kit/select/select_item.h"
#include "src/ui/glue/preset_editor.h"
#include "src/ui/settings/choice_item.h"
#include "src/ui/settings/settings_page.h"
#include "src/ui/settings/settings_updater.h"

namespace brix {
class AnyElement;
class App;
class Window;
template <class T>
class Context;
}  // namespace brix

namespace brix_kit {
class InputState;
template <SelectItem Item>
class SelectState;
}  // namespace brix_kit

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::state {
struct UiStore;
}

namespace kivora::ui::settings {

// The source-preset editor: closed, naming a new preset, renaming the active one, or asking
// whether to delete it.
using PresetEditor = glue::PresetEditor;

struct SourceFlyout;

// The dark flag last given to the window's frame before any was.
inline constexpr uint8_t kNoDarkModeApplied = 2;

// What a picker was last given, so that a render giving it the same changes nothing.
struct PickerSync {
  std::vector<brix::SharedString> keys;
  std::optional<size_t> selected;
};

using ChoiceSelect = brix::Entity<brix_kit::SelectState<ChoiceItem>>;

template <class V>
using SharedStringMap = std::unordered_map<brix::SharedString, V, base::FxHash<brix::SharedString>>;
using SharedStringSet = std::unordered_set<brix::SharedString, base::FxHash<brix::SharedString>>;

class SettingsView {
 public:
  SettingsView(brix::Entity<state::UiStore> store, std::shared_ptr<app::AppShared> shared, SettingsPage page);
  SettingsView(SettingsView&&) noexcept;
  SettingsView& operator=(SettingsView&&) noexcept;
  ~SettingsView();

  // Shows the page. The page already shown changes nothing, unless it is the Designers page
  // with a designer open, which goes back to the gallery. A switch closes the preset editor
  // and the source flyout, counts the switch and counts as use; the Custom page asks the
  // coordinator for a fresh account first.
  void set_page(SettingsPage page, brix::Context<SettingsView>& cx);
  // After every notification of the store: takes a page asked for, then renders again.
  void on_store_changed(brix::Context<SettingsView>& cx);

  brix::AnyElement render(brix::Window& window, brix::Context<SettingsView>& cx);

  // Both are called in the view's window, whose update the caller holds (a click's handler
  // does; the inputs' Enter is brought into it).
  // Enter in the preset name input, as the editor's save button: the editor closes and the
  // input empties; the typed name names a new preset or renames the active one, as the editor
  // was asking.
  void commit_preset_name(brix::Window& window, brix::Context<SettingsView>& cx);
  // Enter in the feed address input, as the "Import" button: not while an import runs, and
  // the typed address stays when nothing was sent.
  void submit_feed_url(brix::Window& window, brix::Context<SettingsView>& cx);

  // Hands a picker its item labels and the position to show chosen, called by the page that
  // shows it on every render. Items are replaced only when the labels differ from those last
  // given, and the selection is set only when it differs from the one last given, so a steady
  // page neither updates nor notifies the picker. A position outside the labels (or none)
  // sets no selection.
  static void sync_picker(const ChoiceSelect& select, PickerSync& sync, std::span<const brix::SharedString> labels,
                          bool has_selection, size_t index, brix::Window& window, brix::Context<SettingsView>& cx);

  SettingsPage page = SettingsPage::Designers;
  uint64_t page_switch_count = 0;
  brix::Entity<state::UiStore> store;
  // Without it the controls that reach the configuration or the coordinator do nothing.
  std::shared_ptr<app::AppShared> shared;
  std::vector<brix::Subscription> subscriptions;
  std::optional<brix::Task<void>> preview_task;

  // The pickers, each with what it was last given.
  std::optional<ChoiceSelect> preset_select;
  std::optional<ChoiceSelect> custom_artist_select;
  std::optional<ChoiceSelect> custom_aspect_select;
  std::optional<ChoiceSelect> custom_resolution_select;
  std::optional<ChoiceSelect> language_select;
  std::optional<ChoiceSelect> strategy_select;
  std::optional<ChoiceSelect> source_memory_select;
  std::optional<ChoiceSelect> hotspot_mode_select;
  PickerSync preset_select_sync;
  PickerSync custom_artist_sync;
  PickerSync custom_aspect_sync;
  PickerSync custom_resolution_sync;
  PickerSync language_sync;
  PickerSync strategy_sync;
  PickerSync source_memory_sync;
  PickerSync hotspot_mode_sync;

  std::optional<brix::Entity<brix_kit::InputState>> preset_name_input;
  std::optional<brix::Entity<brix_kit::InputState>> feed_url_input;
  std::optional<brix::Entity<brix_kit::InputState>> refresh_minutes_input;
  std::optional<brix::Entity<brix_kit::InputState>> concurrency_input;
  std::optional<brix::Entity<brix_kit::InputState>> rotate_minutes_input;
  std::optional<brix::Entity<brix_kit::InputState>> news_hours_input;
  std::optional<brix::Entity<brix_kit::InputState>> hotspot_seconds_input;

  // The designer whose detail the Designers page shows; none for the gallery.
  std::optional<brix::SharedString> open_designer;
  std::optional<brix::SharedString> hovered_designer;
  // The source chip whose flyout shows, and where it is.
  std::optional<brix::SharedString> active_item_id;
  std::optional<brix::Bounds<brix::Pixels>> active_item_bounds;
  std::optional<float> measured_extent;
  PresetEditor preset_editor = PresetEditor::Closed;
  // The pointer is over the designer detail page's hover area.
  bool designer_busy = false;
  uint64_t preview_tick = 0;
  // The preview each designer shows; a designer without an entry shows its first.
  SharedStringMap<uint32_t> preview_index;
  SharedStringSet expanded_bundles;
  SharedStringMap<brix::SharedString> bundle_designer_filter;
  std::optional<brix::SharedString> applied_title;
  uint8_t applied_dark_mode = kNoDarkModeApplied;

  // The updater the About page's buttons reach; set by the window that opened the view.
  SettingsUpdater updater;
  // The ids of the presets the preset picker was last given, in its order, so that a choice
  // names the preset it showed even when the presets changed since; the preset "Rename" was
  // pressed for, which its save renames; and the last source flyout opened, kept after its
  // chip lets go so that the card can fade out.
  std::vector<std::string> preset_select_ids;
  std::string renaming_preset;
  std::unique_ptr<SourceFlyout> source_flyout;
};

// Makes the view inside its window's creation: it observes the store, creates its inputs in
// the window and starts the preview rotation.
SettingsView settings_view_new(brix::Entity<state::UiStore> store, std::shared_ptr<app::AppShared> shared,
                               SettingsPage page, brix::Window& window, brix::Context<SettingsView>& cx);

}  // namespace kivora::ui::settings
