#pragma once

// The feed refresh: the custom subscriptions first when signed in, then every selected source
// in parallel, their images into the cache, the results merged into the state, the outcome
// recorded, and the cache swept of files no item refers to.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "src/service/account/account_client.h"
#include "src/feeds/fetch/failed_images.h"
#include "src/app/app_services.h"
#include "src/runtime/async.h"
#include "src/core/store/save_lock.h"

namespace kivora::sync {

// What one refresh may spend on hostile or broken feeds, so that it always ends in a few
// minutes with bounded memory and disk.
struct RefreshLimits {
  // Image downloads one refresh starts, the newest of each feed first; the rest wait for the
  // next refresh.
  size_t images = 2000;
  // One image download, all its attempts and the waits between them together, counted from
  // its first turn to download.
  std::chrono::milliseconds image_deadline = std::chrono::minutes(2);
};

// Where a refresh keeps what it fetched, and who the member is.
struct SyncPlace {
  std::filesystem::path cache_dir;
  std::shared_ptr<store::SaveLock> save_lock;
  // None: no custom subscriptions are read.
  std::shared_ptr<account::AccountClient> account;
  RefreshLimits limits;
  // Shared by every refresh made from this place.
  std::shared_ptr<net::FailedImages> failed_images = std::make_shared<net::FailedImages>();
};

// Never fails as a whole: a failed source lowers the counts and keeps what was stored for it.
// The summary holds the feeds fetched (or unchanged), the feeds tried, the images downloaded
// and those of them that are wallpapers. A refresh whose id is no longer the generation
// counter's stops at its next result without merging it; an abort stops it at its next wait.
// Either way each source is merged whole or not at all. An image whose download failed for good
// is not asked for again while the item that lists it stays the same (net::FailedImages).
rt::Async<app::RefreshSummary> sync_refresh(app::RefreshRequest request, SyncPlace place);

// The coordinator's refresh service.
app::FeedRefresh make_feed_refresh(SyncPlace place);

}  // namespace kivora::sync
