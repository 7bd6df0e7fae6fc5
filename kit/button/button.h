#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/unique_function.h"
#include "framework/elements/div/div.h"
#include "framework/window/element_id.h"

namespace brix {
class App;
}

namespace brix_kit {

enum class ButtonVariant : uint8_t { Secondary = 0, Primary = 1, Danger = 2 };

using ClickHandler = base::UniqueFunction<void(const brix::ClickEvent&, brix::ElementWindow&, brix::App&)>;

// A push button: a label, an optional leading icon (an asset path such as "icons/rss.svg")
// and one click handler. Pressed by the pointer, or by Space or Enter while it holds the
// focus; a disabled one shows it and never runs the handler.
class Button {
 public:
  explicit Button(brix::ElementId id) : id_(std::move(id)) {}

  Button&& label(brix::SharedString text) && {
    label_ = std::move(text);
    return std::move(*this);
  }
  Button&& icon(brix::SharedString path) && {
    icon_ = std::move(path);
    return std::move(*this);
  }
  Button&& variant(ButtonVariant variant) && {
    variant_ = variant;
    return std::move(*this);
  }
  Button&& primary() && { return std::move(*this).variant(ButtonVariant::Primary); }
  Button&& secondary() && { return std::move(*this).variant(ButtonVariant::Secondary); }
  Button&& danger() && { return std::move(*this).variant(ButtonVariant::Danger); }
  Button&& disabled(bool disabled) && {
    disabled_ = disabled;
    return std::move(*this);
  }
  // The one handler: a later one replaces it. It may run any number of times.
  Button&& on_click(ClickHandler handler) && {
    on_click_ = std::make_shared<ClickHandler>(std::move(handler));
    return std::move(*this);
  }

  brix::Div render(brix::App& app) &&;

 private:
  brix::ElementId id_;
  brix::SharedString label_;
  std::optional<brix::SharedString> icon_;
  ButtonVariant variant_ = ButtonVariant::Secondary;
  bool disabled_ = false;
  std::shared_ptr<ClickHandler> on_click_;
};

}  // namespace brix_kit
