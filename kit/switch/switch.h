#pragma once

#include <memory>
#include <optional>

#include "base/unique_function.h"
#include "framework/elements/div/div.h"
#include "framework/window/element_id.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

using SwitchChangeHandler = base::UniqueFunction<void(bool checked, brix::ElementWindow&, brix::App&)>;

// An on/off switch with an optional label on its left. It draws the value it was given and
// keeps none of its own: a click, or Space or Enter while it holds the focus, asks the
// handler for the other value, and the caller shows it by giving it on the next render.
class Switch {
 public:
  explicit Switch(brix::ElementId id) : id_(std::move(id)) {}

  Switch&& checked(bool checked) && {
    checked_ = checked;
    return std::move(*this);
  }
  Switch&& disabled(bool disabled) && {
    disabled_ = disabled;
    return std::move(*this);
  }
  Switch&& label(brix::SharedString text) && {
    label_ = std::move(text);
    return std::move(*this);
  }
  // The one handler, given the new state; a later one replaces it.
  Switch&& on_change(SwitchChangeHandler handler) && {
    on_change_ = std::make_shared<SwitchChangeHandler>(std::move(handler));
    return std::move(*this);
  }

  brix::Div render(brix::Window& window, brix::App& app) &&;

 private:
  brix::ElementId id_;
  std::optional<brix::SharedString> label_;
  bool checked_ = false;
  bool disabled_ = false;
  std::shared_ptr<SwitchChangeHandler> on_change_;
};

}  // namespace brix_kit
