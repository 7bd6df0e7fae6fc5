/*
 * Ends the program when a stored load has an unexpected type.
 */
#include "framework/assets/asset_map.h"

#include "base/panic.h"

namespace brix::detail {

void asset_entry_of_another_type() { base::fatal("asset cache entries are keyed by their asset type"); }

}  // namespace brix::detail
