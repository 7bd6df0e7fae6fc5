#pragma once

// The work the coordinator hands to other modules, injected when the shared context is built:
// the entry point plugs in the program's own, tests plug in their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/locked.h"
#include "base/result.h"
#include "src/app/app_command.h"
#include "src/core/config/config.h"
#include "src/service/net/http_client.h"
#include "src/service/net/net_clients.h"
#include "src/runtime/async.h"
#include "src/core/store/state.h"
#include "src/desktop/wallpaper/backdrop.h"

namespace kivora::net {
class FailedImages;
}  // namespace kivora::net

namespace kivora::app {

// What one feed refresh is given.
struct RefreshRequest {
  Config config;  // as it was when the refresh started
  net::NetClients net;
  std::shared_ptr<base::Locked<State>> state;
  std::shared_ptr<std::atomic<uint64_t>> generation;
  // Reports a merged source or a downloaded image (check: it was a wallpaper image) while the
  // refresh runs.
  std::function<void(bool check)> progress;
  uint64_t id = 0;
};

// The feed refresh: fetches the selected sources into the state, downloads their images,
// saves the state and reports the counts. Never fails as a whole: failed sources only lower
// the counts. An abort stops it at its next wait.
using FeedRefresh = std::function<rt::Async<RefreshSummary>(RefreshRequest)>;

// The two wallpaper jobs of the blocking pool. Both block.
class WallpaperJobs {
 public:
  virtual ~WallpaperJobs() = default;
  // The blurred backdrop of the image alone, for a wallpaper already on the desktop.
  virtual base::Result<Backdrop> prepare_backdrop(std::string path) = 0;
  // The backdrop, then the image as the wallpaper of every monitor. A file that cannot be opened
  // or decoded fails with "open {path}" or "decode {path}" and never reaches the desktop.
  virtual base::Result<Backdrop> prepare_backdrop_and_set_wallpaper(std::string path) = 0;
};

// The program's own: the desktop of the X display.
std::shared_ptr<WallpaperJobs> desktop_wallpaper_jobs();

// What the daily usage report is given after a refresh.
struct TelemetryFlushRequest {
  std::shared_ptr<base::Locked<State>> state;
  std::shared_ptr<net::HttpClient> http;
  Config config;
  bool autostart = false;
  bool launched_at_login = false;
};

// Decides itself whether a report is due and sends it; reports nothing back.
using TelemetryFlush = std::function<rt::Async<void>(TelemetryFlushRequest)>;

struct AppServices {
  FeedRefresh refresh;
  std::shared_ptr<WallpaperJobs> wallpaper;
  // None: no usage report is sent.
  TelemetryFlush telemetry_flush;
  // Posts the update status to the About page, after each snapshot; none without an updater.
  std::function<void()> publish_update_status;
  // Shared with the refresh: an image file the wallpaper decoder refuses is remembered there, so
  // that it is not downloaded again until its item changes. None: nothing is remembered.
  std::shared_ptr<net::FailedImages> failed_images;
};

}  // namespace kivora::app
