#include "base/result.h"

#include "base/panic.h"

namespace base::result_detail {

void value_of_error(const Error& error, SourceLocation location) {
  fatal("called value() on a Result that holds an error: " + error.to_string(), location);
}

void error_of_value(SourceLocation location) {
  fatal("called error() on a Result that holds a value", location);
}

}  // namespace base::result_detail
