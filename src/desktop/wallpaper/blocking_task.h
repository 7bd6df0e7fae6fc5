#pragma once

#include <string>

#include "base/result.h"
#include "src/desktop/wallpaper/backdrop.h"

// The wallpaper jobs that the coordinator hands to the run time's blocking pool.
namespace kivora::app::blocking_task {

// The backdrop alone, for a wallpaper that is already on the desktop.
base::Result<Backdrop> prepare_backdrop(std::string path);

// The backdrop first, then the wallpaper on every monitor: a file that cannot be opened or
// decoded never reaches the desktop. A failed set drops the backdrop and returns the error.
base::Result<Backdrop> prepare_backdrop_and_set_wallpaper(std::string path);

}  // namespace kivora::app::blocking_task
