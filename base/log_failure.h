#pragma once

// The one way code here reports a failure it carries on past: at Error, under the caller's
// target, with what it was doing as the error's outermost context.

#include <string_view>

#include "base/error.h"
#include "base/result.h"
#include "base/source_location.h"

namespace base {

// Logs "<what>: <error>" at Error under `target`, as written at the line that calls.
void log_error(std::string_view target, std::string_view what, const Error& error,
               SourceLocation at = SourceLocation::current());

// Logs the error of a failed `result` as log_error does; a result that holds a value logs nothing.
template <class T>
void log_failure(std::string_view target, std::string_view what, const Result<T>& result,
                 SourceLocation at = SourceLocation::current()) {
  if (!result.ok()) log_error(target, what, result.error(), at);
}

}  // namespace base
