#pragma once

// Which imported feeds and custom subscriptions feed the desktop.

#include <string>
#include <string_view>

#include "base/fx_hash.h"
#include "src/core/config/config.h"
#include "src/core/service_records/custom_subscription.h"

namespace kivora::app {

// Whether an aspect ratio such as "16:9" is landscape: the text, trimmed of white space,
// is two unsigned 32-bit decimal numbers W and H around its first ":" (each may start with
// "+"), and W > H > 0. Anything else is not.
bool landscape_aspect(std::string_view text);

// Whether the custom subscription feeds the desktop: never when it is disabled or locked by
// tier ("tier_locked"); else as the user switched it (`custom_desktop_overrides`); else
// when its aspect ratio is landscape.
bool channel_lock_flag(const Config& config, const CustomSubscription& subscription);

// The source keys of the enabled imported feeds: "ext:{id}:self" for a channel or RSS feed,
// "ext:{id}:{channel}" for each selected channel of a bundle feed.
base::FxHashSet<std::string> external_source_keys(const Config& config);

}  // namespace kivora::app
