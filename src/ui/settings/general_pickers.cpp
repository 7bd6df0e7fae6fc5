/*
 * Makes the label lists of four pickers and hands each to SettingsView::sync_picker with the
 * position the snapshot selects. The lists are built anew on each call. The sync record passed
 * with a picker belongs to the view and lasts between calls, which lets an unchanged picker be
 * left alone.
 */
#include "src/ui/settings/general_pickers.h"

#include <initializer_list>
#include <string_view>

#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/settings/settings_view.h"

namespace kivora::ui::settings {
namespace {

std::vector<brix::SharedString> translated(uint8_t language, std::initializer_list<std::string_view> english) {
  std::vector<brix::SharedString> labels;
  labels.reserve(english.size());
  for (std::string_view text : english) labels.push_back(brix::SharedString::from_static(i18n::tr(language, text)));
  return labels;
}

}  // namespace

std::vector<brix::SharedString> language_labels() {
  return {brix::SharedString::from_static("English"), brix::SharedString::from_static("简体中文"),
          brix::SharedString::from_static("日本語")};
}

std::vector<brix::SharedString> strategy_labels(uint8_t language) {
  // The snapshot's strategy is used as a position in this list, so the order matters: 2 selects
  // "Random". The two lists below follow the same rule.
  return translated(language, {"Least shown first", "Newest to oldest", "Random"});
}

std::vector<brix::SharedString> source_memory_labels(uint8_t language) {
  return translated(language, {"Keep across designers", "Remember per designer"});
}

std::vector<brix::SharedString> hotspot_mode_labels(uint8_t language) {
  return translated(language, {"Always on wallpaper", "When news popup opens"});
}

// Values above 1 all map to the third label, so the position stays inside the list: 255 gives 2.
size_t language_position(uint8_t language) { return language <= 1 ? language : 2; }

void sync_general_pickers(SettingsView& view, const app::UiSnapshot& snapshot, brix::Window& window,
                          brix::Context<SettingsView>& cx) {
  const uint8_t language = snapshot.language;
  // These labels do not depend on the language, so a change of language moves only this picker's
  // selection.
  SettingsView::sync_picker(*view.language_select, view.language_sync, language_labels(), true,
                            language_position(language), window, cx);
  SettingsView::sync_picker(*view.strategy_select, view.strategy_sync, strategy_labels(language), true,
                            snapshot.strategy, window, cx);
  SettingsView::sync_picker(*view.source_memory_select, view.source_memory_sync, source_memory_labels(language), true,
                            snapshot.source_memory, window, cx);
  SettingsView::sync_picker(*view.hotspot_mode_select, view.hotspot_mode_sync, hotspot_mode_labels(language), true,
                            snapshot.hotspot_mode, window, cx);
}

}  // namespace kivora::ui::settings
