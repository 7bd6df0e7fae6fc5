#pragma once

// The builders of the settings window's pages, one file each. Every page builds its own
// scrolling column; the frame adds none.

#include "framework/elements/element.h"
#include "src/ui/settings/page_context.h"

namespace kivora::ui::settings {

brix::AnyElement designers_gallery_page(const PageContext& page);
brix::AnyElement designer_detail_page(const PageContext& page, const app::DesignerCard& designer);
brix::AnyElement custom_page(const PageContext& page);
brix::AnyElement feeds_page(const PageContext& page);
brix::AnyElement general_page(const PageContext& page);
brix::AnyElement profile_page(const PageContext& page);
brix::AnyElement about_page(const PageContext& page);

// The page the frame shows for the view's page: a designer's detail on the Designers page
// while one is open and listed, else the page's own builder.
brix::AnyElement dispatch_page(const PageContext& page);

}  // namespace kivora::ui::settings
