#include "src/app/ui_actions.h"

#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"

namespace kivora::app {

void toggle_ui_key(AppShared& shared, const std::string& key) {
  {
    auto toggles = shared.ui_toggles.lock();
    if (!toggles->erase(key)) toggles->insert(key);
  }
  publish_ui_snapshot(shared);
}

void clear_import_message(AppShared& shared) {
  auto import = shared.import_status.lock();
  import->error.clear();
  import->result.clear();
}

}  // namespace kivora::app
