#pragma once

// The kit's icons as the App's asset source: an Svg element or any other asset load finds
// each embedded icon under its path ("icons/check.svg").

#include <memory>

#include "framework/assets/asset_source.h"

namespace brix_kit {

std::shared_ptr<brix::AssetSource> icon_assets();

}  // namespace brix_kit
