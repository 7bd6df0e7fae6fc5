#pragma once

// The reading step that the feed records share for their image addresses.

#include <optional>
#include <string>

#include "src/core/feed/service_address.h"

namespace kivora::feed_detail {

inline void keep_service_asset_as_path(std::string& address) { address = sync::relative_asset_url(address); }

inline void keep_service_asset_as_path(std::optional<std::string>& address) {
  if (address) keep_service_asset_as_path(*address);
}

}  // namespace kivora::feed_detail
