#include "framework/scheduler/async.h"

#include "base/panic.h"

namespace brix::detail {

void async_polled_after_completion() { base::fatal("Async polled after completion"); }

}  // namespace brix::detail
