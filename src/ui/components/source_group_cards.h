#pragma once

// The designer page's source groups as collapsible cards: per group its name and counts in
// the header, a switch for the whole group, and the group's source chips in the drawer.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/support/function_ref.h"
#include "framework/support/shared_string.h"
#include "src/app/designer_view.h"
#include "src/ui/components/collapsible_group_card.h"

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::components {

// One group as the page shows it.
struct SourceGroup {
  brix::SharedString designer;
  brix::SharedString group_key;  // the sources of the group carry the same key
  brix::SharedString label;      // may be empty
  brix::SharedString description;
  uint32_t total = 0;     // its sources
  uint32_t selected = 0;  // of them switched on
  bool expanded = false;
};

// A header click as the view that lists the groups takes it: inside an update of that view,
// when it still exists, it forgets the element it remembers as hovered, runs `toggle` and
// renders again; once the view is gone, nothing.
using GroupListingUpdate = std::function<void(brix::App& app, brix::FunctionRef<void()> toggle)>;

// What every group of one page shares.
struct SourceGroupInputs {
  uint8_t language = 0;
  // The page lets the user switch sources.
  bool selectable = false;
  // Every source of the designer, in the page's order.
  std::span<const app::SourceRow> sources;
  std::shared_ptr<app::AppShared> shared;
  GroupListingUpdate update_listing;
  // The drawer's chip grid of a group's sources, built with the page's other inputs (its
  // column count among them).
  std::function<brix::Div(std::span<const app::SourceRow> group_sources)> chip_grid;
};

// One card per group, in group order, the group's index in its ids.
std::vector<CollapsibleGroupCard> source_group_cards(std::span<const SourceGroup> groups,
                                                     const SourceGroupInputs& inputs);

// Copies of the sources of the group, in their order.
std::vector<app::SourceRow> group_sources(std::span<const app::SourceRow> sources, const brix::SharedString& group_key);

}  // namespace kivora::ui::components
