#include "src/app/tray/menu.h"

#include "src/app/tray/menu_labels.h"

namespace kivora::tray {
namespace {

class MenuBuilder {
 public:
  explicit MenuBuilder(i18n::Language language) : language_(language) {}

  host::shell::TrayMenuItem& command(MenuLabel label, MenuCommand command) {
    return command_text(std::string(menu_label(label, language_)), std::move(command));
  }
  host::shell::TrayMenuItem& command_text(std::string text, MenuCommand command) {
    menu_.items.push_back({.label = std::move(text),
                           .id = kFirstCommandId + static_cast<uint32_t>(menu_.commands.size())});
    menu_.commands.push_back(std::move(command));
    return menu_.items.back();
  }
  void heading(MenuLabel label) {
    menu_.items.push_back({.label = std::string(menu_label(label, language_)), .enabled = false});
  }
  void separator() { menu_.items.push_back({.separator = true}); }
  TrayMenu take() { return std::move(menu_); }
  i18n::Language language() const { return language_; }

 private:
  i18n::Language language_;
  TrayMenu menu_;
};

// The popup has no submenus: the presets follow their heading, one level in, the last active
// one marked.
void add_presets(MenuBuilder& builder, const std::vector<app::TrayPreset>& presets) {
  builder.heading(MenuLabel::source_preset);
  std::optional<size_t> marked;
  for (size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].active) marked = i;
  }
  for (size_t i = 0; i < presets.size(); ++i) {
    const app::TrayPreset& preset = presets[i];
    std::string name = preset.name.empty() ? std::string(menu_label(MenuLabel::unnamed_preset, builder.language()))
                                           : preset.name;
    builder.command_text("  " + name, {TrayAction::choose_preset, preset.id}).checked = marked == i;
  }
}

}  // namespace

TrayMenu build_menu(const app::TrayMenuModel& model) {
  MenuBuilder builder(model.language);
  builder.command(MenuLabel::next_wallpaper, {TrayAction::next_wallpaper, {}});
  if (model.updating) {
    builder.command(MenuLabel::updating, {TrayAction::refresh_now, {}}).enabled = false;
  } else {
    builder.command(MenuLabel::refresh_now, {TrayAction::refresh_now, {}});
  }
  builder.separator();
  builder.command(MenuLabel::show_widget, {TrayAction::toggle_widget, {}}).checked = model.show_widget;
  builder.command(MenuLabel::show_hotspots, {TrayAction::toggle_hotspots, {}}).checked = model.show_hotspots;
  if (model.presets_enabled && model.presets.size() >= 2) add_presets(builder, model.presets);
  builder.separator();
  builder.command(MenuLabel::settings, {TrayAction::open_settings, {}});
  builder.command(MenuLabel::quit, {TrayAction::quit, {}});
  return builder.take();
}

std::optional<MenuCommand> command_for(const TrayMenu& menu, uint32_t id) {
  if (id < kFirstCommandId || id - kFirstCommandId >= menu.commands.size()) return std::nullopt;
  return menu.commands[id - kFirstCommandId];
}

}  // namespace kivora::tray
