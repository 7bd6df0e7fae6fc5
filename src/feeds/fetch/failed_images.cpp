#include "src/feeds/fetch/failed_images.h"

namespace kivora::net {

namespace {

void add(base::FxHasher& hasher, std::string_view text) {
  hasher.add_word(text.size());
  hasher.add_bytes(text);
}

}  // namespace

uint64_t item_digest(const FeedItem& item) {
  base::FxHasher hasher;
  for (std::string_view text : {std::string_view(item.id), std::string_view(item.title),
                                std::string_view(item.content_text), std::string_view(item.external_url),
                                std::string_view(item.image), std::string_view(item.thumb_url),
                                std::string_view(item.image_title), std::string_view(item.image_content),
                                std::string_view(item.aspect_ratio), std::string_view(item.designer)}) {
    add(hasher, text);
  }
  hasher.add_word(item.date_published ? static_cast<uint64_t>(item.date_published->unix_secs) : ~uint64_t{0});
  hasher.add_word(item.date_published ? item.date_published->nanos : 0);
  hasher.add_word(item.hotspots.size());
  return hasher.finish();
}

void FailedImages::remember(const std::string& url, uint64_t source) {
  std::lock_guard lock(mutex_);
  failed_[url] = source;
}

bool FailedImages::holds(const std::string& url, uint64_t source) const {
  std::lock_guard lock(mutex_);
  auto found = failed_.find(url);
  return found != failed_.end() && found->second == source;
}

void FailedImages::keep_only(const base::FxHashSet<std::string>& asked) {
  std::lock_guard lock(mutex_);
  std::erase_if(failed_, [&](const auto& entry) { return !asked.contains(entry.first); });
}

}  // namespace kivora::net
