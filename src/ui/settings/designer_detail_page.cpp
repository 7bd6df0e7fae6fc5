#include "framework/elements/div/div.h"
#include "src/ui/settings/page_builders.h"

namespace kivora::ui::settings {

// The page's content is still to come: its scrolling column alone.
brix::AnyElement designer_detail_page(const PageContext&, const app::DesignerCard&) {
  return brix::AnyElement(brix::div().id("designer-detail-scroll"));
}

}  // namespace kivora::ui::settings
