/*
 * Chooses the page builder for the view's current page, and on the Designers page also between the
 * gallery and one designer's detail.
 */
#include <string_view>

#include "src/app/ui_snapshot.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/settings_view.h"

namespace kivora::ui::settings {

brix::AnyElement dispatch_page(const PageContext& page) {
  switch (page.view.page) {
    case SettingsPage::Designers:
      if (page.view.open_designer) {
        const std::string_view open = page.view.open_designer->view();
        // The open designer is kept by name and looked up in this render's snapshot. A name that
        // is no longer listed falls through to the gallery.
        for (const app::DesignerCard& designer : page.snapshot.designers)
          if (designer.name.view() == open) return designer_detail_page(page, designer);
      }
      return designers_gallery_page(page);
    case SettingsPage::Custom:
      return custom_page(page);
    case SettingsPage::Feeds:
      return feeds_page(page);
    case SettingsPage::General:
      return general_page(page);
    case SettingsPage::Profile:
      return profile_page(page);
    case SettingsPage::About:
      return about_page(page);
  }
  // Reached when the value is none of the cases above.
  return designers_gallery_page(page);
}

}  // namespace kivora::ui::settings
