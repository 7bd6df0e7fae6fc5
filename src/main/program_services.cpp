#include "src/main/program_services.h"

#include <atomic>

#include "src/feeds/fetch/failed_images.h"
#include "src/core/paths/paths.h"
#include "src/app/sync_refresh/sync_refresh.h"
#include "src/service/telemetry/flush.h"

namespace kivora {

app::AppServices program_services(const std::shared_ptr<account::AccountClient>& account,
                                  const std::shared_ptr<store::SaveLock>& save_lock,
                                  std::shared_ptr<update::UpdateShared> updates,
                                  std::shared_ptr<update::UpdateUi> update_ui) {
  auto telemetry_busy = std::make_shared<std::atomic<bool>>(false);
  // One memory of failed images for the refresh that downloads them and the wallpaper jobs that
  // find them unreadable.
  auto failed_images = std::make_shared<net::FailedImages>();
  return app::AppServices{
      .refresh = sync::make_feed_refresh(
          sync::SyncPlace{.cache_dir = paths::cache_dir(),
                          .save_lock = save_lock,
                          .account = account,
                          .limits = {},
                          .failed_images = failed_images}),
      .wallpaper = app::desktop_wallpaper_jobs(),
      .telemetry_flush =
          [save_lock, telemetry_busy](app::TelemetryFlushRequest request) {
            return telemetry::telemetry_flush(
                telemetry::TelemetryShared{.state = std::move(request.state),
                                           .client = std::move(request.http),
                                           .busy = telemetry_busy,
                                           .save_lock = save_lock},
                std::move(request.config), request.autostart, request.launched_at_login);
          },
      .publish_update_status = [updates = std::move(updates),
                                update_ui = std::move(update_ui)] { update::post_update_status(*updates, *update_ui); },
      .failed_images = failed_images,
  };
}

}  // namespace kivora
