#pragma once

// What the Custom page shows: the member's custom subscriptions, and the form that orders more
// from the service's catalogue (a designer, an aspect ratio, a resolution, news sources).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "src/app/custom_form.h"
#include "src/app/view_text.h"
#include "src/core/config/config.h"
#include "src/core/service_records/custom_catalog.h"
#include "src/core/service_records/custom_subscription.h"
#include "src/core/store/state.h"

namespace kivora::app {

struct CustomSubscriptionRow {
  Text key;      // its combo_uuid
  Text title;    // "{source} · {designer}"
  Text format;   // "{aspect ratio} · {resolution}"
  Text favicon;
  int64_t id = 0;  // whole, as the commands send it back
  uint32_t unit_cost = 0;
  uint32_t status = 3;  // 0 "active", 1 "paused", 2 "quota_low", 3 any other
  bool free_overlap = false;
  bool enabled = false;
  bool on_this_pc = false;  // it feeds the desktop
};

// One source of the catalogue for the chosen designer, aspect ratio and resolution.
struct CustomSourceRow {
  Text group_title;
  Text title;
  Text news_per_day;
  Text favicon;
  int64_t id = 0;  // whole, as toggling it sends it back
  bool free = false;
  bool subscribed = false;  // an enabled subscription of this combination exists
  bool locked = false;
  bool selected = false;
};

struct CustomFormView {
  std::vector<Text> designer_labels;
  std::vector<Text> aspect_labels;
  std::vector<Text> resolution_labels;  // "{} ({} pt)"
  uint32_t designer_index = 0;
  uint32_t aspect_index = 0;
  uint32_t resolution_index = 0;
  std::vector<CustomSourceRow> sources;
  uint32_t selected_count = 0;
  uint32_t free_count = 0;  // selected and free
  Text cost_label = Text::from_static("0");  // estimated points a day
  bool available = true;  // false when the stored catalogue is switched off
};

// The designers the form offers: not locked, with a capability.
std::vector<const CatalogDesigner*> eligible_designers(const CustomCatalog& catalog);

// One row per custom subscription of the state, in order. The caller holds the state's lock.
std::vector<CustomSubscriptionRow> build_custom_subscription_rows(const State& state, const Config& config,
                                                                  const std::filesystem::path& cache_dir);

// The form's pickers, source rows, counts and estimate from the state's catalogue and custom
// subscriptions. Corrects the form in place: a chosen designer, aspect ratio or resolution that
// is no longer offered gives way to the default (the first designer, "16:9", "2K", else the
// first), and the selection keeps only sources that are neither subscribed nor locked. The
// caller holds the form's lock and, inside it, the state's.
CustomFormView build_custom_form(CustomForm& form, const State& state, const std::filesystem::path& cache_dir);

}  // namespace kivora::app
