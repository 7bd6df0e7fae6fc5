/*
 * Exposes the icon table as a span, which copies no icon.
 */
#include "kit/icon/icon_set.h"

#include "kit/icon/embedded_icon_table.h"

namespace brix_kit {

std::span<const EmbeddedIcon> embedded_icons() { return kEmbeddedIcons; }

}  // namespace brix_kit
