#pragma once

// The row card of the settings pages: an optional leading icon or image, a title with an
// optional description under it, the setting's controls on the right and, when the whole
// card is clickable, a trailing chevron. A plain value that a page builds in its render and
// places among its children (brix::stateless_view), where it renders anew in every frame.

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "base/unique_function.h"
#include "framework/asset_cache/image_assets.h"
#include "framework/elements/div/listeners.h"
#include "framework/elements/element.h"
#include "framework/support/shared_string.h"
#include "framework/window/element_id.h"
#include "src/ui/components/card_control.h"

namespace brix {
class App;
class ElementWindow;
class Window;
}  // namespace brix

namespace kivora::ui::components {

using CardClickHandler = base::UniqueFunction<void(const brix::ClickEvent&, brix::ElementWindow&, brix::App&)>;

// A kit icon by its asset path (brix_kit::icons).
struct CardIcon {
  brix::SharedString path;
};
using CardLeading = std::variant<std::monostate, CardIcon, brix::ImageSource>;

class SettingsCard {
 public:
  static constexpr char kTypeName[] = "kivora::ui::components::SettingsCard";

  // `id` names the card's root element.
  SettingsCard(brix::SharedString id, brix::SharedString title);

  SettingsCard leading(CardLeading leading) && {
    leading_ = std::move(leading);
    return std::move(*this);
  }
  SettingsCard description(brix::SharedString text) && {
    description_ = std::move(text);
    return std::move(*this);
  }
  // Appended after the controls added before: a kit control (a switch, a spinner, a number
  // input, a button) or any element.
  SettingsCard control(CardControl control) && {
    controls_.push_back(std::move(control));
    return std::move(*this);
  }
  // Makes the whole card clickable; a later handler replaces it.
  SettingsCard on_click(CardClickHandler handler) && {
    on_click_ = std::make_shared<CardClickHandler>(std::move(handler));
    return std::move(*this);
  }
  // Shown at the right end of a clickable card in place of the chevron.
  SettingsCard trailing_icon(brix::SharedString path) && {
    trailing_icon_ = std::move(path);
    return std::move(*this);
  }
  // A disabled card is drawn dimmed and does not react.
  SettingsCard enabled(bool enabled) && {
    enabled_ = enabled;
    return std::move(*this);
  }

  // The card's element tree; its root is a Div.
  brix::AnyElement render(brix::Window& window, brix::App& app) &&;

 private:
  brix::ElementId id_;
  CardLeading leading_;
  brix::SharedString title_;
  std::optional<brix::SharedString> description_;
  std::vector<CardControl> controls_;
  std::shared_ptr<CardClickHandler> on_click_;
  brix::SharedString trailing_icon_;
  bool enabled_ = true;
};

}  // namespace kivora::ui::components
