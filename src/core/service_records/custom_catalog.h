#pragma once

// The catalogue from which the member builds custom subscriptions: what can be combined,
// at which resolutions, and what it costs.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lib/json/declare.h"
#include "src/core/service_records/account_status.h"

namespace kivora {

struct CatalogResolution {
  std::string code;  // "1K", "2K", "4K"
  int64_t cost = 0;

  friend bool operator==(const CatalogResolution&, const CatalogResolution&) = default;
};

struct CatalogGroup {
  std::string name;
  std::string title;
  std::string description;

  friend bool operator==(const CatalogGroup&, const CatalogGroup&) = default;
};

struct CatalogSource {
  int64_t id = 0;
  std::string name;
  std::string title;
  std::string description;
  std::optional<std::string> favicon;
  std::optional<std::string> group;
  std::optional<double> avg_daily_news;
  std::optional<std::string> min_tier;
  std::optional<std::string> min_tier_name;
  bool locked = false;

  friend bool operator==(const CatalogSource&, const CatalogSource&) = default;
};

struct CatalogDesigner {
  int64_t id = 0;
  std::string name;
  std::string title;  // may be empty
  std::string description;
  std::optional<std::string> min_tier;
  std::optional<std::string> min_tier_name;
  bool locked = false;
  // Aspect ratio -> the resolution labels offered for it.
  std::unordered_map<std::string, std::vector<std::string>> capabilities;

  friend bool operator==(const CatalogDesigner&, const CatalogDesigner&) = default;
};

struct CustomCatalog {
  bool enabled = false;
  std::vector<std::string> aspect_ratios;
  std::vector<CatalogResolution> resolutions;
  std::vector<CatalogGroup> groups;
  std::vector<CatalogSource> sources;
  std::vector<CatalogDesigner> designers;
  // "{source id}:{designer id}:{aspect ratio}" -> the resolution that combination has for free.
  std::unordered_map<std::string, std::string> free_map;
  std::optional<PointsSummary> points;

  friend bool operator==(const CustomCatalog&, const CustomCatalog&) = default;
};

const json::RecordDesc& json_record(std::type_identity<CatalogResolution>);
const json::RecordDesc& json_record(std::type_identity<CatalogGroup>);
const json::RecordDesc& json_record(std::type_identity<CatalogSource>);
const json::RecordDesc& json_record(std::type_identity<CatalogDesigner>);
const json::RecordDesc& json_record(std::type_identity<CustomCatalog>);

}  // namespace kivora
