/*
 * Holds the fatal end that poll_load's templates share when a cell is no longer pending.
 */
#include "framework/asset_cache/asset_cache.h"

#include "base/panic.h"

namespace brix::detail {

void asset_load_completed_twice() {
  base::fatal("internal error: entered unreachable code: a cached load completes only once");
}

}  // namespace brix::detail
