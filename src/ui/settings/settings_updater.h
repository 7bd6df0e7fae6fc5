#pragma once

// The updater as the settings window reaches it: the About page's two buttons, and the
// update that waits for the window to close.

#include <memory>

namespace kivora::update {
struct UpdateShared;
class UpdateUi;
}  // namespace kivora::update

namespace kivora::ui::settings {

// Both or neither: without them the window never touches the updates.
struct SettingsUpdater {
  std::shared_ptr<update::UpdateShared> shared;
  std::shared_ptr<update::UpdateUi> ui;
};

}  // namespace kivora::ui::settings
