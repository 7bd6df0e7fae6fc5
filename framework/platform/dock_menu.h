#pragma once

#include <filesystem>
#include <vector>

#include "framework/platform/menu_item.h"

namespace brix {

// A recently used set of folders, offered again in the application's jump list.
struct JumpListEntry {
  std::vector<std::filesystem::path> paths;
  // The same paths in the same order, compared as paths.
  friend bool operator==(const JumpListEntry&, const JumpListEntry&) = default;
};

}  // namespace brix
