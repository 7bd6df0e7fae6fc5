/*
 * Builds one collapsible card per source group, in the order given. For each group it picks out
 * the matching sources, counts those that can be switched, and from that decides whether the
 * header gets a switch for the whole group. The chip grid, if one is supplied, fills the body with
 * the same sources. Clicks act through the shared context: the switch sets the group's channels
 * and the header toggles the group's key.
 */
#include "src/ui/components/source_group_cards.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "src/app/ui_actions.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/state/source_actions.h"

namespace kivora::ui::components {

// Copies the matching rows in their original order; a key without a match gives an empty list.
std::vector<app::SourceRow> group_sources(std::span<const app::SourceRow> sources,
                                          const brix::SharedString& group_key) {
  std::vector<app::SourceRow> in_group;
  for (const app::SourceRow& source : sources) {
    if (source.group_key == group_key) in_group.push_back(source);
  }
  return in_group;
}

std::vector<CollapsibleGroupCard> source_group_cards(std::span<const SourceGroup> groups,
                                                     const SourceGroupInputs& inputs) {
  std::vector<CollapsibleGroupCard> cards;
  cards.reserve(groups.size());
  for (size_t index = 0; index < groups.size(); ++index) {
    const SourceGroup& group = groups[index];
    brix::SharedString title =
        group.label.empty() ? brix::SharedString::from_static(i18n::tr(inputs.language, "Other")) : group.label;
    // With 3 of 12 selected the badge reads "3/12", or "12" where nothing can be selected.
    brix::SharedString badge(inputs.selectable ? fmt::format("{}/{}", group.selected, group.total)
                                               : fmt::format("{}", group.total));
    std::vector<app::SourceRow> sources = group_sources(inputs.sources, group.group_key);
    size_t switchable = 0;
    size_t on = 0;
    for (const app::SourceRow& source : sources) {
      // Locked sources count neither as switchable nor as on, so they cannot hold the group's
      // switch back.
      if (source.locked) continue;
      ++switchable;
      if (source.subscribed) ++on;
    }

    CollapsibleGroupCard card("src-group", index, std::move(title), std::move(badge), group.description,
                              group.expanded);
    // Without the first condition a group with nothing to switch would compare 0 with 0 and show
    // as on.
    if (switchable > 0 && inputs.selectable) {
      // The handler owns its strings and its share of the context, so a later click does not
      // depend on the `groups` span.
      auto flip = [shared = inputs.shared, designer = std::string(group.designer.view()),
                   key = std::string(group.group_key.view())](bool on, brix::ElementWindow&, brix::App&) {
        if (shared) state::set_group_channels(*shared, designer, key, on);
      };
      // The switch is on when all unlocked sources are subscribed: 3 of 4 shows off, 4 of 4 shows
      // on. Its id comes from the group's position.
      card = std::move(card).header_control(toggle_switch(brix::ElementId::named_integer("grp-batch-sw", index),
                                                          inputs.language, on == switchable, true, false,
                                                          std::move(flip)));
    }
    if (inputs.chip_grid) card = std::move(card).body(inputs.chip_grid(sources));
    card = std::move(card).on_toggle(
        [update = inputs.update_listing, shared = inputs.shared, key = std::string(group.group_key.view())](
            const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
          // Without an update function the click does nothing, not even toggle the key.
          if (!update) return;
          // The inner function captures by reference, so `update` has to run it before returning.
          update(app, [&] {
            if (shared) app::toggle_ui_key(*shared, key);
          });
        });
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace kivora::ui::components
