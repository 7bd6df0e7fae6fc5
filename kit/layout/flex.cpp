/*
 * Builds the two flex containers that layouts start from: each takes a fresh div, writes display
 * and direction through a reference to its style, and returns it.
 */
#include "kit/layout/flex.h"

namespace brix_kit {

brix::Div h_flex() {
  brix::Div row = brix::div();
  brix::StyleRefinement& style = row.style();
  style.display = brix::Display::Flex;
  style.flex_direction = brix::FlexDirection::Row;
  style.align_items = brix::AlignItems::Center;
  return row;
}

brix::Div v_flex() {
  brix::Div column = brix::div();
  brix::StyleRefinement& style = column.style();
  style.display = brix::Display::Flex;
  style.flex_direction = brix::FlexDirection::Column;
  return column;
}

}  // namespace brix_kit
