#pragma once

#include <span>
#include <utility>

#include "framework/elements/div/div.h"
#include "framework/elements/list/list.h"
#include "framework/testing/retained_tree_views.h"

namespace brix::testing {

// A column of a list of 20-pixel items in a 100-pixel viewport and, below it, views laid out
// as boxes of `box_size`.
inline Div list_page(const ListState& list, std::span<const AnyView> boxes, Size<Length> box_size, Window& window) {
  Div page = column(0);
  page.style().size = {Length::fraction(1), Length::fraction(1)};
  List items = brix::list(list, [](uint64_t, ElementWindow&, App&) {
    Div item = div();
    item.style().size = {Length::fraction(1), Length::pixels(20)};
    return AnyElement(std::move(item));
  });
  items.style().size = {Length::pixels(100), Length::pixels(100)};
  page.children().push_back(AnyElement(std::move(items)));
  for (const AnyView& box : boxes) page.children().push_back(child_view(box, true, box_size, window));
  return page;
}

}  // namespace brix::testing
