#pragma once

// What the designer pages and the tray's presets do to the source selection: channels,
// groups of channels, the designer, and the presets. Each reads the account's tiers and a
// copy of the catalogue first, then changes the configuration (selection_steps.h): a change is
// saved and makes the coordinator refresh the sources; none publishes the view data again.
// Either way the tray's menu is rebuilt and posted.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::state {

// A source chip: one channel on or off.
void set_channel(app::AppShared& shared, const std::string& uuid, bool on);
// A source group's switch: every channel of the designer's group.
void set_group_channels(app::AppShared& shared, const std::string& designer, std::string_view group_key, bool on);
void use_designer(app::AppShared& shared, const std::string& designer);
void create_profile(app::AppShared& shared, std::string_view name);
void rename_profile(app::AppShared& shared, const std::string& id, std::string_view name);
// The last preset is never deleted.
void delete_profile(app::AppShared& shared, const std::string& id);
// The tray's presets.
void switch_profile(app::AppShared& shared, const std::string& id);
// The presets' drop-down, by index into the ids of the presets it showed: the presets may
// have changed since it was drawn, and the choice is the preset the user saw. Nothing without
// an index, without the shared context or past the last id shown.
void on_profile_select(const std::shared_ptr<app::AppShared>& shared, std::span<const std::string> shown_ids,
                       std::optional<size_t> index);

// What the preset name input is committed for.
enum class PresetEditorMode : uint8_t { None = 0, NewPreset = 1, RenamePreset = 2 };

// The preset name input's Enter or save button, with its text and the active preset's id as
// the view data shows it. Nothing for a blank text or without the shared context; the caller
// clears the input and its mode either way.
void commit_preset_name(const std::shared_ptr<app::AppShared>& shared, PresetEditorMode mode, std::string_view text,
                        const std::string& active_id);

}  // namespace kivora::ui::state
