#include "src/desktop/wallpaper/blocking_task.h"

#include "src/desktop/wallpaper/set_wallpaper.h"

namespace kivora::app::blocking_task {

base::Result<Backdrop> prepare_backdrop(std::string path) { return app::prepare_backdrop(path); }

base::Result<Backdrop> prepare_backdrop_and_set_wallpaper(std::string path) {
  Backdrop backdrop = TRY(app::prepare_backdrop(path));
  TRY(set_wallpaper(path));
  return backdrop;
}

}  // namespace kivora::app::blocking_task
