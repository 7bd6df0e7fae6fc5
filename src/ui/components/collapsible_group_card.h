#pragma once

// A bordered card with a clickable header (title, optional count pill, optional description,
// optional control, and a chevron) over a drawer that holds the card's body while it is open.
// The owner keeps whether it is open and passes that in; a header click reaches its handler.
// Only the chevron's turn and the drawer's opening survive between frames, as element state
// under the card's id, so a card whose id stays the same animates when `expanded` changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "framework/elements/element.h"
#include "framework/support/shared_string.h"
#include "framework/window/element_id.h"
#include "src/ui/components/card_control.h"
#include "src/ui/components/settings_card.h"

namespace brix {
class Div;
}

namespace kivora::ui::components {

class CollapsibleGroupCard {
 public:
  static constexpr char kTypeName[] = "kivora::ui::components::CollapsibleGroupCard";

  // The id is a name with an integer, such as a list index; an empty badge or description
  // shows none.
  CollapsibleGroupCard(brix::SharedString id_name, uint64_t id_number, brix::SharedString title,
                       brix::SharedString badge, brix::SharedString description, bool expanded);

  // Shown at the header's right; operating it never reaches the header's handler.
  CollapsibleGroupCard header_control(CardControl control) && {
    header_control_.emplace(std::move(control));
    return std::move(*this);
  }
  CollapsibleGroupCard on_toggle(CardClickHandler handler) && {
    on_toggle_ = std::make_shared<CardClickHandler>(std::move(handler));
    return std::move(*this);
  }
  CollapsibleGroupCard body(brix::Div body) &&;

  brix::AnyElement render(brix::Window& window, brix::App& app) &&;

 private:
  brix::ElementId id_;
  brix::SharedString title_;
  brix::SharedString badge_;
  brix::SharedString description_;
  std::optional<CardControl> header_control_;
  std::shared_ptr<CardClickHandler> on_toggle_;
  std::optional<brix::AnyElement> body_;
  bool expanded_;
};

}  // namespace kivora::ui::components
