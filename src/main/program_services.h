#pragma once

#include <memory>

#include "src/app/app_services.h"
#include "src/service/account/account_client.h"
#include "src/core/store/save_lock.h"
#include "src/service/update/update_shared.h"

namespace kivora {

// The coordinator's services of the desktop program: the feed refresh into the image cache,
// the wallpaper of the X display, the usage report, and the update status for the UI.
app::AppServices program_services(const std::shared_ptr<account::AccountClient>& account,
                                  const std::shared_ptr<store::SaveLock>& save_lock,
                                  std::shared_ptr<update::UpdateShared> updates,
                                  std::shared_ptr<update::UpdateUi> update_ui);

}  // namespace kivora
