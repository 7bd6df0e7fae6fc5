/*
 * Logs an Error with the activity that failed as its outermost message.
 */
#include "base/log_failure.h"

#include <string>

#include "base/log.h"

namespace base {

void log_error(std::string_view target, std::string_view what, const Error& error, SourceLocation at) {
  if (!log::level_passes(log::Level::Error)) return;
  // The context goes on a copy, so the caller's error keeps its own messages.
  Error in_context = error;
  in_context.context(std::string(what));
  log::write(log::Level::Error, target, in_context.to_string(), at.file_name(), at.line());
}

}  // namespace base
