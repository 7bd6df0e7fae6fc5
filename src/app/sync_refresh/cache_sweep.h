#pragma once

// Keeping the image cache to what the saved state refers to.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "base/fx_hash.h"
#include "src/core/store/save_lock.h"
#include "src/core/store/state.h"
#include "src/core/store/state_snapshot.h"

namespace kivora::sync {

// Drops the State.files entries whose address no document names any more (the items' images
// and thumbnails and the icons of the stored channels, and the icons and previews of the
// service's bundle and of the imported bundles); returns how many.
size_t forget_unused_files(State& state);

// The cache file names (paths relative to the cache folder) that State.files lists.
base::FxHashSet<std::string> files_in_use(const State& state);

struct CacheFolder {
  std::filesystem::path dir;
  std::shared_ptr<store::SaveLock> save_lock;
};

// Blocking. Saves the snapshot, then deletes every file below the cache folder (day folders
// included, links not followed) whose relative path is not in `in_use`. Files written at or
// after `keep_since` stay: a newer refresh may have downloaded them and not recorded them yet.
// Nothing is deleted unless this snapshot, or a newer one, is on disk, so that state.json never
// names a deleted file. Logs "cache: deleted {} unused files" when it deleted any; returns
// their number.
size_t sweep_cache_and_save(StateSnapshot snapshot, const base::FxHashSet<std::string>& in_use,
                            const CacheFolder& cache, std::filesystem::file_time_type keep_since);

}  // namespace kivora::sync
