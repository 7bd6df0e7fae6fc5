#include "src/app/custom_view.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/fx_hash.h"
#include "src/app/cached_image.h"
#include "src/app/news_per_day.h"
#include "src/app/resolution_tier.h"
#include "src/core/config/desktop_sources.h"
#include "src/app/designer_capabilities/designer_capabilities.h"

namespace kivora::app {
namespace {

uint32_t status_number(const std::string& status) {
  if (status == "active") return 0;
  if (status == "paused") return 1;
  if (status == "quota_low") return 2;
  return 3;
}

// The position of the first entry equal to `wanted`, else of the first equal to `fallback`,
// else 0.
uint32_t position_of(const std::vector<std::string>& list, const std::string& wanted, std::string_view fallback) {
  auto found = std::find(list.begin(), list.end(), wanted);
  if (found == list.end()) found = std::find(list.begin(), list.end(), fallback);
  return found == list.end() ? 0 : static_cast<uint32_t>(found - list.begin());
}

bool is_free(const CustomCatalog& catalog, const CatalogSource& source, const CatalogDesigner& designer,
             const std::string& aspect, uint32_t resolution_tier) {
  auto entry = catalog.free_map.find(fmt::format("{}:{}:{}", source.id, designer.id, aspect));
  return entry != catalog.free_map.end() && parse_resolution_tier(entry->second) >= resolution_tier;
}

}  // namespace

std::vector<const CatalogDesigner*> eligible_designers(const CustomCatalog& catalog) {
  std::vector<const CatalogDesigner*> eligible;
  for (const CatalogDesigner& designer : catalog.designers) {
    if (!designer.locked && !designer.capabilities.empty()) eligible.push_back(&designer);
  }
  return eligible;
}

std::vector<CustomSubscriptionRow> build_custom_subscription_rows(const State& state, const Config& config,
                                                                  const std::filesystem::path& cache_dir) {
  std::vector<CustomSubscriptionRow> rows;
  for (const CustomSubscription& subscription : state.custom_subscriptions) {
    rows.push_back(CustomSubscriptionRow{
        .key = subscription.combo_uuid,
        .title = fmt::format("{} · {}", subscription.source_title, subscription.designer_title),
        .format = fmt::format("{} · {}", subscription.aspect_ratio, subscription.resolution),
        .favicon = cached_image_text(state, cache_dir, subscription.favicon),
        .id = subscription.id,
        .unit_cost = static_cast<uint32_t>(subscription.unit_cost),
        .status = status_number(subscription.status),
        .free_overlap = subscription.is_free_overlap,
        .enabled = subscription.enabled,
        .on_this_pc = channel_lock_flag(config, subscription),
    });
  }
  return rows;
}

CustomFormView build_custom_form(CustomForm& form, const State& state, const std::filesystem::path& cache_dir) {
  CustomFormView view;
  if (!state.custom_catalog) return view;
  const CustomCatalog& catalog = *state.custom_catalog;
  if (!catalog.enabled) {
    view.available = false;
    return view;
  }
  const std::vector<const CatalogDesigner*> eligible = eligible_designers(catalog);
  if (eligible.empty()) return view;

  auto chosen = std::find_if(eligible.begin(), eligible.end(),
                             [&](const CatalogDesigner* designer) { return designer->id == form.designer; });
  view.designer_index = chosen == eligible.end() ? 0 : static_cast<uint32_t>(chosen - eligible.begin());
  const CatalogDesigner& designer = *eligible[view.designer_index];
  form.designer = designer.id;

  const std::vector<std::string> aspects = aspect_ratios_for_designer(catalog.aspect_ratios, designer);
  view.aspect_index = position_of(aspects, form.aspect, "16:9");
  if (!aspects.empty()) form.aspect = aspects[view.aspect_index];
  const std::vector<std::string> resolutions = resolutions_for_designer(designer, form.aspect);
  view.resolution_index = position_of(resolutions, form.resolution, "2K");
  if (!resolutions.empty()) form.resolution = resolutions[view.resolution_index];

  for (const CatalogDesigner* entry : eligible) view.designer_labels.push_back(entry->title.empty() ? entry->name : entry->title);
  for (const std::string& aspect : aspects) view.aspect_labels.push_back(aspect);
  for (const std::string& resolution : resolutions) {
    view.resolution_labels.push_back(fmt::format("{} ({} pt)", resolution, resolution_unit_cost(resolution)));
  }

  base::FxHashSet<int64_t> subscribed;
  for (const CustomSubscription& subscription : state.custom_subscriptions) {
    if (subscription.enabled && subscription.designer_id == designer.id && subscription.aspect_ratio == form.aspect &&
        subscription.resolution == form.resolution) {
      subscribed.insert(subscription.source_id);
    }
  }
  std::erase_if(form.selected, [&](int64_t id) {
    if (subscribed.contains(id)) return true;
    return std::none_of(catalog.sources.begin(), catalog.sources.end(),
                        [&](const CatalogSource& source) { return source.id == id && !source.locked; });
  });

  base::FxHashMap<std::string, std::string> group_titles;
  for (const CatalogGroup& group : catalog.groups) group_titles.emplace(group.name, group.title);
  const uint32_t tier = parse_resolution_tier(form.resolution);
  const uint32_t unit_cost = resolution_unit_cost(form.resolution);
  double estimate = 0;
  for (const CatalogSource& source : catalog.sources) {
    std::string group_title;
    if (source.group) {
      if (auto found = group_titles.find(*source.group); found != group_titles.end()) group_title = found->second;
    }
    CustomSourceRow row{
        .group_title = group_title,
        .title = source.title,
        .news_per_day = news_per_day_label(source.avg_daily_news),
        .favicon = cached_image_text(state, cache_dir, source.favicon),
        .id = source.id,
        .free = is_free(catalog, source, designer, form.aspect, tier),
        .subscribed = subscribed.contains(source.id),
        .locked = source.locked,
    };
    row.selected = !row.subscribed && !row.locked && form.selected.contains(source.id);
    if (row.selected) {
      ++view.selected_count;
      if (row.free) {
        ++view.free_count;
      } else {
        estimate += source.avg_daily_news ? *source.avg_daily_news * unit_cost : unit_cost;
      }
    }
    view.sources.push_back(std::move(row));
  }
  view.cost_label = news_per_day_label(estimate);
  return view;
}

}  // namespace kivora::app
