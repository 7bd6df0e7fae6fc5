/*
 * Builds the UI store from one snapshot of the configuration and publishes it as the App global,
 * where code outside the views finds it through lookup. The handle goes in last, so whoever finds
 * the store finds it filled.
 */
#include "src/ui/state/ui_store.h"

#include <utility>

#include "framework/app/app.h"
#include "src/app/app_shared.h"
#include "src/desktop/platform/accent.h"
#include "src/desktop/platform/autostart.h"

namespace kivora::ui::state {

const UiStoreHandle* UiStoreHandle::lookup(brix::App& app) { return app.try_read_global<UiStoreHandle>(); }

brix::Entity<UiStore> create_ui_store(brix::App& app, std::shared_ptr<app::AppShared> shared) {
  // Read before the initializer below moves `shared` into the store.
  const Config config = app::config_snapshot(*shared);
  brix::Entity<UiStore> store = app.new_entity<UiStore>([&](brix::Context<UiStore>&) {
    UiStore made;
    made.widget.language = config.language;
    made.widget.accent = platform::accent_palette();
    app::fill_settings(made.snapshot, config);
    made.snapshot.autostart = platform::autostart_enabled();
    made.shared = std::move(shared);
    return made;
  });
  // A second store would replace the first, and the global's observers hear of it.
  app.set_global(UiStoreHandle{store});
  return store;
}

}  // namespace kivora::ui::state
