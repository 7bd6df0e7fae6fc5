#pragma once

// The update check and apply: a loop that checks the feed 60 seconds after start and then
// every six hours (or at once on request), downloads a found update while publishing its
// progress, keeps it pending and tells the UI thread; and the apply, which lets the framework
// install the update after the program has exited and start the new version with
// "--autostart".

#include <memory>
#include <string>

#include "src/runtime/async.h"
#include "src/service/update/progress_channel.h"
#include "src/service/update/update_shared.h"

namespace kivora::update {

// Started once at start-up; ends at once without an updater, else runs until the run time
// stops.
rt::Async<void> update_loop(std::shared_ptr<UpdateShared> shared, std::shared_ptr<UpdateUi> ui);

// One check, on the blocking pool: true exactly when it downloaded an update and stored it as
// pending.
bool run_update_thread(UpdateShared& shared, UpdateManager& updater, UpdateUi& ui);

// Publishes the download's progress whenever it has risen by 5 or more since the last
// publication, until the sender is gone.
void relay_download_progress(ProgressReceiver progress, const std::string& version, UpdateShared& shared,
                             UpdateUi& ui);

// Applies the pending update and quits; nothing without one. Any thread.
void apply_and_restart(UpdateShared& shared, UpdateUi& ui);

// "Restart now" on the About page.
void install_update_now(UpdateShared& shared, UpdateUi& ui);

// On the UI thread when an update is ready: applied at once unless the settings window is
// open (then the settings window applies it when it closes, or "Restart now" does).
void on_update_ready(UpdateShared& shared, UpdateUi& ui, bool settings_window_open);

}  // namespace kivora::update
