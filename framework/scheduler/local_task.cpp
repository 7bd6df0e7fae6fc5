/*
 * Turns a spawn location into the text of two reports: one ends the program through base::fatal,
 * the other logs an error and returns, so its caller goes on and leaks the future.
 */
#include "framework/scheduler/local_task.h"

#include <fmt/format.h>

#include "base/log.h"
#include "base/panic.h"

namespace brix::detail {

namespace {
std::string describe(base::SourceLocation location) {
  return fmt::format("{}:{}:{}", location.file_name(), location.line(), location.column());
}
}  // namespace

void local_task_misused(std::string_view what, base::SourceLocation location) {
  base::fatal(fmt::format("{}{}", what, describe(location)));
}

void report_local_task_leak(base::SourceLocation location) {
  LOG_ERROR("brix::executor",
            "local task dropped by a thread that didn't spawn it; leaking its future. Task spawned at {}",
            describe(location));
}

}  // namespace brix::detail
