#pragma once

// The program's side of the updates: one record per process, shared by the update loop, the
// check, the About page's actions and the shared context.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "src/runtime/notify.h"
#include "src/runtime/task.h"
#include "src/service/update/update_manager.h"
#include "src/service/update/update_status.h"

namespace kivora::update {

struct UpdateShared {
  // An update that did not apply at the last restart: it is never announced as ready again.
  std::optional<std::string> failed_version;
  // None when the program is not installed: updates are off.
  std::shared_ptr<UpdateManager> updater;

  std::mutex status_mutex;
  UpdateStatus status;
  std::mutex pending_mutex;
  // The downloaded update waiting to be applied; never cleared while the process runs.
  std::optional<UpdateDescription> pending;
  // Ends the loop's wait early; a request while no one waits ends the next wait at once.
  rt::Notify check_request;
};

// Where the update status goes on the UI thread (the UI bridge).
class UpdateUi {
 public:
  virtual ~UpdateUi() = default;
  // Hands a copy of the status to the UI store; nothing while the bridge is not set up.
  virtual void post_update_status(const UpdateStatus& status) = 0;
  // Runs on_update_ready on the UI thread.
  virtual void post_update_ready() = 0;
  // Asks the platform to quit; false while the bridge is not set up.
  virtual bool post_quit() = 0;
};

// At start-up, with the run time that will carry the downloads: the framework for the feed
// site_url + "/client/win/", or no updater ("updates off, not installed: {err}"). After a
// restart into a new version that is still pending, that version is the failed one.
std::shared_ptr<UpdateShared> init(std::string_view site_url, rt::Handle runtime);
// The same for the program at `executable`.
std::shared_ptr<UpdateShared> init(std::string_view site_url, rt::Handle runtime, const std::filesystem::path& executable);
// The same around a given framework (none: not installed).
std::shared_ptr<UpdateShared> init_with(std::shared_ptr<UpdateManager> updater, bool restarted);

void set_update_status(UpdateShared& shared, UpdateStatus status);
UpdateStatus update_status(UpdateShared& shared);
bool is_update_pending(UpdateShared& shared);
void request_update_check(UpdateShared& shared);
// set_update_status, then post_update_status.
void publish(UpdateShared& shared, UpdateUi& ui, UpdateStatus status);
// Posts a copy of the current status.
void post_update_status(UpdateShared& shared, UpdateUi& ui);

}  // namespace kivora::update
