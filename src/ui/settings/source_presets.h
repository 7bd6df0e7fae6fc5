#pragma once

// The source preset block of the designer in use: a named, saved combination of sources is
// picked from the preset picker, made from the current selection (New), renamed (Rename) or
// deleted after an inline question (Delete, with two presets or more). Its row shows what
// the editor (SettingsView::preset_editor) is doing; the buttons are the editor's clicks
// (glue/preset_editor_clicks.h) and the store's preset actions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/elements/div/div.h"
#include "framework/support/shared_string.h"

namespace brix {
class App;
class Window;
template <class T>
class Context;
}  // namespace brix

namespace kivora::app {
struct UiSnapshot;
}

namespace kivora::ui {
struct ThemeColors;
}

namespace kivora::ui::settings {

class SettingsView;

// `narrow` puts the header above the row. `active_id` and `active_name` are the active
// preset's as this render's view data names them: Rename starts from that name and the
// confirmed Delete deletes that preset.
brix::Div source_preset_block(SettingsView& view, bool narrow, size_t preset_count, std::string active_id,
                              brix::SharedString active_name, uint8_t language, const ThemeColors& colors,
                              brix::Window& window, brix::Context<SettingsView>& cx);

// Gives the preset picker the presets' names and the active one, on every render of the
// designer's page whether the block shows or not, and keeps their ids for the choice. Nothing
// changes in the picker when names and choice are those it holds.
void sync_preset_select(SettingsView& view, const app::UiSnapshot& snapshot, brix::Window& window, brix::App& app);

// "Delete "name"?": only the word is translated.
std::string delete_preset_question(uint8_t language, std::string_view name);

}  // namespace kivora::ui::settings
