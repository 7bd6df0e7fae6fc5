#include "src/service/update/update_shared.h"

#include "base/log.h"
#include "src/service/update/folder_update_manager.h"
#include "src/service/update/installation.h"
#include "src/service/update/installer_hook.h"
#include "src/service/update/log_target.h"

namespace kivora::update {

std::shared_ptr<UpdateShared> init_with(std::shared_ptr<UpdateManager> updater, bool restarted) {
  auto shared = std::make_shared<UpdateShared>();
  if (updater && restarted) {
    if (std::optional<UpdateDescription> pending = updater->pending_restart()) {
      LOG_ERROR(kLogTarget, "update {} did not apply", pending->version);
      shared->failed_version = pending->version;
    }
  }
  shared->status.kind = updater ? UpdateStatusKind::Idle : UpdateStatusKind::NotInstalled;
  shared->updater = std::move(updater);
  return shared;
}

std::shared_ptr<UpdateShared> init(std::string_view site_url, rt::Handle runtime, const std::filesystem::path& executable) {
  auto manager = create_update_manager(std::string(site_url) + "/client/win/", executable, std::move(runtime));
  if (!manager.ok()) {
    LOG_INFO(kLogTarget, "updates off, not installed: {}", manager.error().to_string());
    return init_with(nullptr, false);
  }
  return init_with(std::move(manager).take(), restarted_after_update());
}

std::shared_ptr<UpdateShared> init(std::string_view site_url, rt::Handle runtime) {
  auto program = running_program();
  if (!program.ok()) {
    LOG_INFO(kLogTarget, "updates off, not installed: {}", program.error().to_string());
    return init_with(nullptr, false);
  }
  return init(site_url, std::move(runtime), *program);
}

void set_update_status(UpdateShared& shared, UpdateStatus status) {
  std::lock_guard lock(shared.status_mutex);
  shared.status = std::move(status);
}

UpdateStatus update_status(UpdateShared& shared) {
  std::lock_guard lock(shared.status_mutex);
  return shared.status;
}

bool is_update_pending(UpdateShared& shared) {
  std::lock_guard lock(shared.pending_mutex);
  return shared.pending.has_value();
}

void request_update_check(UpdateShared& shared) { shared.check_request.notify_one(); }

void publish(UpdateShared& shared, UpdateUi& ui, UpdateStatus status) {
  set_update_status(shared, std::move(status));
  post_update_status(shared, ui);
}

void post_update_status(UpdateShared& shared, UpdateUi& ui) { ui.post_update_status(update_status(shared)); }

}  // namespace kivora::update
