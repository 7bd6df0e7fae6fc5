#include "framework_windows/power_request.h"

#include <unistd.h>

#include <cerrno>

#include "base/log.h"
#include "framework_windows/log_targets.h"
#include "host/shell/sleep_inhibitor.h"

namespace brix_windows {

base::Result<std::unique_ptr<brix::PowerRequest>> LogindPowerRequest::take(std::string_view reason) {
  base::Result<host::shell::UniqueFd> lock = host::shell::inhibit_sleep("kivora", std::string(reason));
  if (!lock.ok()) return std::move(lock).error().context("Failed to create a logind power request");
  // A second descriptor of the lock, which this request closes itself to see the failure.
  int own = ::dup(lock->get());
  if (own < 0) return base::Error::from_errno(errno).context("Failed to create a logind power request");
  return std::unique_ptr<brix::PowerRequest>(std::make_unique<LogindPowerRequest>(own));
}

LogindPowerRequest::~LogindPowerRequest() {
  // logind ends the inhibitor when the last copy of the descriptor is closed.
  if (::close(lock_) != 0) {
    LOG_ERROR(kPlatformLog, "Failed to close the logind power request: {}", base::Error::from_errno(errno).to_string());
  }
}

}  // namespace brix_windows
