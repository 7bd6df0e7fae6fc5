#include "framework/elements/div/div.h"
#include "src/ui/settings/page_builders.h"

namespace kivora::ui::settings {

// The page's content is still to come: its scrolling column alone.
brix::AnyElement designers_gallery_page(const PageContext&) {
  return brix::AnyElement(brix::div().id("designers-gallery-scroll"));
}

}  // namespace kivora::ui::settings
