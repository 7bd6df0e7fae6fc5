#include "tools/demo_service/custom_store.h"

#include <algorithm>

#include <fmt/format.h>

#include "tools/demo_service/content.h"
#include "tools/demo_service/documents.h"

namespace kivora::demo {

namespace {

constexpr std::string_view kAspectRatios[] = {"16:9", "21:9"};

struct Price {
  std::string_view code;
  int64_t cost;
};
constexpr Price kPrices[] = {{"1K", 10}, {"2K", 20}, {"4K", 40}};

std::optional<int64_t> cost_of(std::string_view resolution) {
  for (const Price& price : kPrices) {
    if (price.code == resolution) return price.cost;
  }
  return std::nullopt;
}

// A source or designer by its id.
template <class T>
const T* by_id(const std::vector<T>& all, int64_t id) {
  for (const T& entry : all) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The first source of every designer comes free at 1K in 16:9.
std::string free_key(int64_t source_id, int64_t designer_id) { return fmt::format("{}:{}:16:9", source_id, designer_id); }

}  // namespace

CustomStore::CustomStore(std::string origin) : origin_(std::move(origin)) {
  points_.period = "2030-01";
  points_.monthly_quota = 300;
  points_.bonus_points = 50;
  points_.max_custom_subs = 10;
  points_.resets_at = "2030-02-01T00:00:00Z";
}

CustomCatalog CustomStore::catalog(std::string_view language) const {
  CustomCatalog catalog;
  catalog.enabled = true;
  for (std::string_view ratio : kAspectRatios) catalog.aspect_ratios.emplace_back(ratio);
  for (const Price& price : kPrices) catalog.resolutions.push_back({std::string(price.code), price.cost});
  for (const DemoGroup& group : demo_groups()) {
    catalog.groups.push_back({group.name, group.title.in(language), ""});
  }
  for (const DemoSource& source : demo_sources()) {
    CatalogSource entry;
    entry.id = source.id;
    entry.name = source.name;
    entry.title = source.title.in(language);
    entry.description = "Demo news source " + source.title.en;
    entry.favicon = favicon_url(origin_, source.name);
    entry.group = source.group;
    entry.avg_daily_news = source.avg_daily_news;
    entry.min_tier = source.min_tier;
    if (source.min_tier) entry.min_tier_name = find_tier(*source.min_tier)->name;
    catalog.sources.push_back(std::move(entry));
  }
  for (const DemoDesigner& designer : demo_designers()) {
    CatalogDesigner entry;
    entry.id = designer.id;
    entry.name = designer.name;
    entry.title = designer.title.in(language);
    entry.description = "Demo designer " + designer.title.en;
    entry.min_tier = designer.min_tier;
    if (designer.min_tier) entry.min_tier_name = find_tier(*designer.min_tier)->name;
    entry.capabilities["16:9"] = {"1K", "2K", "4K"};
    entry.capabilities["21:9"] = {"2K"};
    catalog.designers.push_back(std::move(entry));
    catalog.free_map[free_key(demo_sources().front().id, designer.id)] = "1K";
  }
  catalog.points = points();
  return catalog;
}

PointsSummary CustomStore::points() const {
  std::lock_guard lock(mutex_);
  return points_locked();
}

PointsSummary CustomStore::points_locked() const {
  PointsSummary points = points_;
  points.monthly_remaining = std::max<int64_t>(points.monthly_quota - points.monthly_used, 0);
  points.total_remaining = points.monthly_remaining + points.bonus_points;
  points.active_custom_subs = static_cast<int64_t>(
      std::count_if(subscriptions_.begin(), subscriptions_.end(), [](const auto& s) { return s.enabled; }));
  return points;
}

std::vector<CustomSubscription> CustomStore::subscriptions() const {
  std::lock_guard lock(mutex_);
  return subscriptions_;
}

void CustomStore::set_points(PointsSummary points) {
  std::lock_guard lock(mutex_);
  points_ = std::move(points);
}

std::optional<Refusal> CustomStore::create(const CreateOrder& order) {
  const DemoDesigner* designer = by_id(demo_designers(), order.designer_id);
  if (designer == nullptr) return Refusal{400, "unknown designer"};
  const std::optional<int64_t> unit_cost = cost_of(order.resolution);
  if (!unit_cost) return Refusal{400, "unknown resolution"};
  if (std::find(std::begin(kAspectRatios), std::end(kAspectRatios), order.aspect_ratio) == std::end(kAspectRatios)) {
    return Refusal{400, "unknown aspect ratio"};
  }
  if (order.source_ids.empty()) return Refusal{400, "no sources"};

  std::lock_guard lock(mutex_);
  std::vector<CustomSubscription> made;
  int64_t total = 0;
  for (int64_t source_id : order.source_ids) {
    const DemoSource* source = by_id(demo_sources(), source_id);
    if (source == nullptr) return Refusal{400, "unknown source"};
    CustomSubscription subscription;
    subscription.source_id = source->id;
    subscription.designer_id = designer->id;
    subscription.combo_uuid = fmt::format("custom-{}-{}-{}-{}", designer->name, source->name,
                                          order.aspect_ratio == "16:9" ? "16x9" : "21x9", order.resolution);
    subscription.source_name = source->name;
    subscription.source_title = source->title.en;
    subscription.designer_name = designer->name;
    subscription.designer_title = designer->title.en;
    subscription.favicon = favicon_url(origin_, source->name);
    subscription.avg_daily_news = source->avg_daily_news;
    subscription.aspect_ratio = order.aspect_ratio;
    subscription.resolution = order.resolution;
    subscription.is_free_overlap = order.resolution == "1K" && order.aspect_ratio == "16:9" &&
                                   source->id == demo_sources().front().id;
    subscription.unit_cost = subscription.is_free_overlap ? 0 : *unit_cost;
    subscription.enabled = true;
    subscription.status = "active";
    subscription.feed_url = fmt::format("{}/m/custom/{}.json", origin_, subscription.combo_uuid);
    subscription.created_at = "2030-01-15T12:00:00Z";
    total += subscription.unit_cost;
    made.push_back(std::move(subscription));
  }
  if (total > points_locked().total_remaining) return Refusal{402, "not enough points"};
  points_.monthly_used += total;
  for (CustomSubscription& subscription : made) {
    subscription.id = next_id_++;
    subscriptions_.push_back(std::move(subscription));
  }
  return std::nullopt;
}

bool CustomStore::set_enabled(int64_t id, bool enabled) {
  std::lock_guard lock(mutex_);
  for (CustomSubscription& subscription : subscriptions_) {
    if (subscription.id != id) continue;
    subscription.enabled = enabled;
    subscription.status = enabled ? "active" : "paused";
    return true;
  }
  return false;
}

bool CustomStore::remove(int64_t id) {
  std::lock_guard lock(mutex_);
  auto gone = std::remove_if(subscriptions_.begin(), subscriptions_.end(), [id](const auto& s) { return s.id == id; });
  if (gone == subscriptions_.end()) return false;
  subscriptions_.erase(gone, subscriptions_.end());
  return true;
}

std::optional<CustomSubscription> CustomStore::find_by_combo(std::string_view combo_uuid) const {
  std::lock_guard lock(mutex_);
  for (const CustomSubscription& subscription : subscriptions_) {
    if (subscription.combo_uuid == combo_uuid) return subscription;
  }
  return std::nullopt;
}

}  // namespace kivora::demo
