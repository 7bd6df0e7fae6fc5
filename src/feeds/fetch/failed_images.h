#pragma once

// Images that failed for good (not an image, over the size cap, refused by the server, or a file
// the wallpaper decoder refuses) are not downloaded again at every refresh: the failure is
// remembered for the address until the item that lists it changes. It is kept in memory for the program's run, not in the state: a new
// run tries each such image once more, which costs one download, and the state's format stays
// as it is.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/fx_hash.h"
#include "src/core/feed/channel_feed.h"

namespace kivora::net {

// A digest of everything an item says, so that any change to it is seen.
uint64_t item_digest(const FeedItem& item);

class FailedImages {
 public:
  // `source` is the digest of the item that listed the address (0 for icons and previews,
  // which are then remembered until their address is no longer asked for).
  void remember(const std::string& url, uint64_t source);
  // True while the failure stands: the same address listed by the same item.
  bool holds(const std::string& url, uint64_t source) const;
  // Forgets the addresses a refresh no longer asked for.
  void keep_only(const base::FxHashSet<std::string>& asked);

 private:
  mutable std::mutex mutex_;
  base::FxHashMap<std::string, uint64_t> failed_;
};

}  // namespace kivora::net
