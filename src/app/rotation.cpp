#include "src/app/rotation.h"

#include <random>

namespace kivora::app {
namespace {

const WallpaperItem* next_in_sequence(const std::vector<WallpaperItem>& pool, const std::string& current) {
  std::size_t at = 0;
  while (at < pool.size() && pool[at].id() != current) ++at;
  if (at == pool.size()) return &pool.front();
  for (std::size_t step = 1; step < pool.size(); ++step) {
    const WallpaperItem& next = pool[(at + step) % pool.size()];
    if (next.id() != current) return &next;
  }
  return &pool.front();
}

const WallpaperItem* random_candidate(const std::vector<const WallpaperItem*>& candidates) {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> index(0, candidates.size() - 1);
  return candidates[index(random)];
}

}  // namespace

std::vector<WallpaperItem> published_since(const std::vector<WallpaperItem>& items, uint32_t news_hours,
                                           json::UtcTime now) {
  const json::UtcTime cutoff{now.unix_secs - int64_t{news_hours} * 3600, now.nanos};
  std::vector<WallpaperItem> recent;
  for (const WallpaperItem& item : items) {
    const auto& published = item.item.date_published;
    if (published ? *published >= cutoff : item.external) recent.push_back(item);
  }
  return recent;
}

std::vector<WallpaperItem> recent_or_all(const std::vector<WallpaperItem>& items, uint32_t news_hours,
                                         json::UtcTime now) {
  std::vector<WallpaperItem> recent = published_since(items, news_hours, now);
  return recent.empty() ? items : recent;
}

std::vector<const WallpaperItem*> candidates_without_current(const std::vector<WallpaperItem>& pool,
                                                             const std::optional<std::string>& current) {
  std::vector<const WallpaperItem*> candidates;
  for (const WallpaperItem& item : pool) {
    if (!current || item.id() != *current) candidates.push_back(&item);
  }
  return candidates;
}

const WallpaperItem* least_shown_item(const std::vector<const WallpaperItem*>& candidates,
                                      const std::unordered_map<std::string, uint32_t>& shown) {
  const WallpaperItem* best = nullptr;
  uint32_t best_count = 0;
  for (const WallpaperItem* item : candidates) {
    auto count_of = shown.find(item->id());
    uint32_t count = count_of == shown.end() ? 0 : count_of->second;
    if (best == nullptr || count < best_count) {
      best = item;
      best_count = count;
    }
  }
  return best;
}

const WallpaperItem* pick_by_strategy(const std::vector<WallpaperItem>& pool, const std::optional<std::string>& current,
                                      const std::unordered_map<std::string, uint32_t>& shown, Strategy strategy) {
  std::vector<const WallpaperItem*> candidates = candidates_without_current(pool, current);
  if (candidates.empty()) return pool.empty() ? nullptr : &pool.front();
  switch (strategy) {
    case Strategy::LeastShown:
      return least_shown_item(candidates, shown);
    case Strategy::Sequential:
      return current ? next_in_sequence(pool, *current) : &pool.front();
    case Strategy::Random:
      return random_candidate(candidates);
  }
  return nullptr;
}

}  // namespace kivora::app
