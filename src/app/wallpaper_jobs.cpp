#include "src/app/app_services.h"
#include "src/desktop/wallpaper/blocking_task.h"

namespace kivora::app {
namespace {

class DesktopWallpaperJobs final : public WallpaperJobs {
 public:
  base::Result<Backdrop> prepare_backdrop(std::string path) override {
    return blocking_task::prepare_backdrop(std::move(path));
  }
  base::Result<Backdrop> prepare_backdrop_and_set_wallpaper(std::string path) override {
    return blocking_task::prepare_backdrop_and_set_wallpaper(std::move(path));
  }
};

}  // namespace

std::shared_ptr<WallpaperJobs> desktop_wallpaper_jobs() { return std::make_shared<DesktopWallpaperJobs>(); }

}  // namespace kivora::app
