#include "src/service/update/update_loop.h"

#include <chrono>
#include <thread>

#include "base/log.h"
#include "src/runtime/blocking.h"
#include "src/runtime/clock.h"
#include "src/runtime/select.h"
#include "src/service/update/log_target.h"

namespace kivora::update {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kFirstCheck = 60s;
constexpr std::chrono::seconds kBetweenChecks = 6h;
constexpr uint32_t kProgressStep = 5;

}  // namespace

rt::Async<void> update_loop(std::shared_ptr<UpdateShared> shared, std::shared_ptr<UpdateUi> ui) {
  if (!shared->updater) co_return;
  std::chrono::seconds wait = kFirstCheck;
  while (true) {
    co_await rt::select(rt::sleep(wait), shared->check_request.notified());
    wait = kBetweenChecks;
    if (is_update_pending(*shared)) continue;

    auto check = [shared, ui] { return run_update_thread(*shared, *shared->updater, *ui); };
    auto downloaded = co_await rt::spawn_blocking(std::move(check));
    if (!downloaded.ok() || !*downloaded) continue;
    const std::string version = update_status(*shared).message;
    if (shared->failed_version == version) continue;
    ui->post_update_ready();
  }
}

bool run_update_thread(UpdateShared& shared, UpdateManager& updater, UpdateUi& ui) {
  publish(shared, ui, {"", 0, UpdateStatusKind::Checking});
  auto checked = updater.check_for_updates();
  if (!checked.ok()) {
    LOG_WARN(kLogTarget, "update check: {}", checked.error().to_string());
    publish(shared, ui, {"", 0, UpdateStatusKind::Failed});
    return false;
  }
  if (!*checked) {
    publish(shared, ui, {"", 0, UpdateStatusKind::UpToDate});
    return false;
  }
  const UpdateDescription update = **checked;
  LOG_INFO(kLogTarget, "downloading update {}", update.version);
  publish(shared, ui, {update.version, 0, UpdateStatusKind::Downloading});

  base::Result<void> downloaded;
  {
    auto [sender, receiver] = progress_channel();
    std::thread relay([&, receiver = std::move(receiver)] { relay_download_progress(receiver, update.version, shared, ui); });
    downloaded = updater.download_updates(update, std::move(sender));
    relay.join();
  }
  if (!downloaded.ok()) {
    LOG_WARN(kLogTarget, "download update {}: {}", update.version, downloaded.error().to_string());
    publish(shared, ui, {"", 0, UpdateStatusKind::Failed});
    return false;
  }
  LOG_INFO(kLogTarget, "update {} ready", update.version);
  {
    std::lock_guard lock(shared.pending_mutex);
    shared.pending = update;
  }
  publish(shared, ui, {update.version, 100, UpdateStatusKind::Ready});
  return true;
}

void relay_download_progress(ProgressReceiver progress, const std::string& version, UpdateShared& shared,
                             UpdateUi& ui) {
  uint32_t last = 0;
  while (std::optional<uint32_t> value = progress.recv()) {
    if (*value < last + kProgressStep) continue;
    publish(shared, ui, {version, *value, UpdateStatusKind::Downloading});
    last = *value;
  }
}

void apply_and_restart(UpdateShared& shared, UpdateUi& ui) {
  std::optional<UpdateDescription> pending;
  {
    std::lock_guard lock(shared.pending_mutex);
    pending = shared.pending;
  }
  if (!shared.updater || !pending) return;
  LOG_INFO(kLogTarget, "applying update {}", pending->version);
  auto applied = shared.updater->apply_updates_on_exit(*pending, true, true, {"--autostart"});
  if (!applied.ok()) {
    LOG_ERROR(kLogTarget, "apply update: {}", applied.error().to_string());
    publish(shared, ui, {"", 0, UpdateStatusKind::Failed});
    return;
  }
  ui.post_quit();
}

void install_update_now(UpdateShared& shared, UpdateUi& ui) {
  apply_and_restart(shared, ui);
  post_update_status(shared, ui);
}

void on_update_ready(UpdateShared& shared, UpdateUi& ui, bool settings_window_open) {
  if (settings_window_open) return;
  apply_and_restart(shared, ui);
}

}  // namespace kivora::update
