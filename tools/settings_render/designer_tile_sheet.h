#pragma once

// The gallery's tiles drawn on their own: the designers of designer_fixture.h, two to a row,
// built inside an update of a settings view so that they read and act on it as in the
// window. The first designer is under the pointer.

#include "framework/app/entity_handle.h"
#include "framework/elements/element.h"
#include "src/ui/settings/page_context.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"

namespace settings_render {

struct DesignerTileSheet {
  brix::Entity<kivora::ui::state::UiStore> store;
  brix::Entity<kivora::ui::settings::SettingsView> settings;

  brix::AnyElement render(brix::Window& window, brix::Context<DesignerTileSheet>& cx);
};

}  // namespace settings_render
