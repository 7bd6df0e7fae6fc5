#include "src/core/service_records/custom_catalog.h"

#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<CatalogResolution>) {
  static const json::RecordDesc desc = json::record<CatalogResolution>("CatalogResolution")
                                           .field<&CatalogResolution::code>("code")
                                           .field<&CatalogResolution::cost>("cost");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CatalogGroup>) {
  static const json::RecordDesc desc = json::record<CatalogGroup>("CatalogGroup")
                                           .field<&CatalogGroup::name>("name")
                                           .field<&CatalogGroup::title>("title")
                                           .field<&CatalogGroup::description>("description");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CatalogSource>) {
  using S = CatalogSource;
  static const json::RecordDesc desc = json::record<S>("CatalogSource")
                                           .field<&S::id>("id")
                                           .field<&S::name>("name")
                                           .field<&S::title>("title")
                                           .field<&S::description>("description")
                                           .field<&S::favicon>("favicon")
                                           .field<&S::group>("group")
                                           .field<&S::avg_daily_news>("avg_daily_news")
                                           .field<&S::min_tier>("min_tier")
                                           .field<&S::min_tier_name>("min_tier_name")
                                           .field<&S::locked>("locked");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CatalogDesigner>) {
  using D = CatalogDesigner;
  static const json::RecordDesc desc = json::record<D>("CatalogDesigner")
                                           .field<&D::id>("id")
                                           .field<&D::name>("name")
                                           .field<&D::title>("title")
                                           .field<&D::description>("description")
                                           .field<&D::min_tier>("min_tier")
                                           .field<&D::min_tier_name>("min_tier_name")
                                           .field<&D::locked>("locked")
                                           .field<&D::capabilities>("capabilities");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CustomCatalog>) {
  using C = CustomCatalog;
  static const json::RecordDesc desc = json::record<C>("CustomCatalog")
                                           .field<&C::enabled>("enabled")
                                           .field<&C::aspect_ratios>("aspect_ratios")
                                           .field<&C::resolutions>("resolutions")
                                           .field<&C::groups>("groups")
                                           .field<&C::sources>("sources")
                                           .field<&C::designers>("designers")
                                           .field<&C::free_map>("free_map")
                                           .field<&C::points>("points");
  return desc;
}

}  // namespace kivora
