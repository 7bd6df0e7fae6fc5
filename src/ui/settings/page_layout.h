#pragma once

// The frame most settings pages share: a column filling the main area, the page's title over
// it, and under the title the page's content in a column that scrolls vertically. The page
// hands over its content's children; the scrolling column gets the page's element id.

#include <string_view>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/element.h"
#include "framework/support/shared_string.h"
#include "src/ui/settings/page_context.h"

namespace kivora::ui::settings {

// The English text in the view data's language.
brix::SharedString page_text(const PageContext& page, std::string_view english);

// `title` is English, translated into the view data's language; `scroll_id` names the
// scrolling column ("profile-page-scroll"). The content is spaced by 4 px.
brix::AnyElement scrolling_page(const PageContext& page, std::string_view title, const char* scroll_id,
                                std::vector<brix::AnyElement> content);

// The page's scrolling column under the id: the page's width, and the height its siblings in
// the page's column leave.
brix::Div page_scroll(const PageContext& page, brix::ElementId id, brix::AnyElement content);

// A page's header over its column, which scrolls vertically under the id and fills the height
// the header leaves.
brix::AnyElement page_under_header(const PageContext& page, brix::AnyElement header, const char* scroll_id,
                                   brix::Div column);

// A section title over the cards that follow it: 20 px above, 2 px below.
brix::AnyElement section_heading(const PageContext& page, std::string_view title);

}  // namespace kivora::ui::settings
