#include "src/app/custom_form.h"

#include "src/app/app_shared.h"
#include "src/app/custom_view.h"
#include "src/app/ui_snapshot.h"
#include "src/app/designer_capabilities/designer_capabilities.h"

namespace kivora::app {
namespace {

std::optional<CustomCatalog> catalog_copy(AppShared& shared) { return shared.state->lock()->custom_catalog; }

// The chosen designer while it is still eligible, else the first eligible one.
const CatalogDesigner* designer_in_effect(const CustomForm& form, const std::vector<const CatalogDesigner*>& eligible) {
  for (const CatalogDesigner* designer : eligible) {
    if (designer->id == form.designer) return designer;
  }
  return eligible.empty() ? nullptr : eligible.front();
}

// Chooses the entry at `position` of what `choices` offers for the designer in effect.
template <class Choices, class Apply>
void choose(const std::shared_ptr<AppShared>& shared, int32_t position, Choices choices, Apply apply) {
  if (position < 0) return;
  if (std::optional<CustomCatalog> catalog = catalog_copy(*shared)) {
    auto form = shared->custom_form.lock();
    const std::vector<const CatalogDesigner*> eligible = eligible_designers(*catalog);
    if (const CatalogDesigner* designer = designer_in_effect(*form, eligible)) {
      const std::vector<std::string> offered = choices(*catalog, *designer, *form);
      if (static_cast<std::size_t>(position) < offered.size()) {
        apply(*form, offered[static_cast<std::size_t>(position)]);
        form->message.clear();
      }
    }
  }
  publish_ui_snapshot(*shared);
}

}  // namespace

std::vector<int64_t> selected_source_ids(const base::FxHashSet<int64_t>& selected) {
  return std::vector<int64_t>(selected.begin(), selected.end());
}

void choose_custom_designer(const std::shared_ptr<AppShared>& shared, int32_t position) {
  if (position < 0) return;
  if (std::optional<CustomCatalog> catalog = catalog_copy(*shared)) {
    const std::vector<const CatalogDesigner*> eligible = eligible_designers(*catalog);
    if (static_cast<std::size_t>(position) < eligible.size()) {
      auto form = shared->custom_form.lock();
      form->designer = eligible[static_cast<std::size_t>(position)]->id;
      form->selected.clear();
      form->message.clear();
    }
  }
  publish_ui_snapshot(*shared);
}

void choose_custom_aspect(const std::shared_ptr<AppShared>& shared, int32_t position) {
  choose(
      shared, position,
      [](const CustomCatalog& catalog, const CatalogDesigner& designer, const CustomForm&) {
        return aspect_ratios_for_designer(catalog.aspect_ratios, designer);
      },
      [](CustomForm& form, const std::string& aspect) { form.aspect = aspect; });
}

void choose_custom_resolution(const std::shared_ptr<AppShared>& shared, int32_t position) {
  choose(
      shared, position,
      [](const CustomCatalog&, const CatalogDesigner& designer, const CustomForm& form) {
        return resolutions_for_designer(designer, form.aspect);
      },
      [](CustomForm& form, const std::string& resolution) { form.resolution = resolution; });
}

void toggle_custom_source(const std::shared_ptr<AppShared>& shared, int64_t source_id) {
  {
    auto form = shared->custom_form.lock();
    if (!form->selected.erase(source_id)) form->selected.insert(source_id);
    form->message.clear();
  }
  publish_ui_snapshot(*shared);
}

}  // namespace kivora::app
