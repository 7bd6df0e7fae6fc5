#pragma once

// A control placed in a card: an element built already, or one of the kit's controls, which
// is rendered with the card, so that what it keeps between frames is scoped under the card.

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/unique_function.h"
#include "framework/elements/element.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::ui::components {

template <class C>
concept KitControl = requires(C control, brix::Window& window, brix::App& app) {
  {brix::AnyElement(std::move(control).render(window, app))};
}
|| requires(C control, brix::App& app) { {brix::AnyElement(std::move(control).render(app))}; };

class CardControl {
 public:
  CardControl(brix::AnyElement element) : control_(std::move(element)) {}
  template <class E>
  requires brix::Element<std::remove_cvref_t<E>> CardControl(E&& element)
      : control_(brix::AnyElement(std::forward<E>(element))) {}
  template <KitControl C>
  requires(!brix::Element<C>) CardControl(C control)
      : control_(RenderLater([control = std::move(control)](brix::Window& window, brix::App& app) mutable {
          if constexpr (requires { std::move(control).render(window, app); }) {
            return brix::AnyElement(std::move(control).render(window, app));
          } else {
            return brix::AnyElement(std::move(control).render(app));
          }
        })) {}

  brix::AnyElement render(brix::Window& window, brix::App& app) && {
    if (RenderLater* later = std::get_if<RenderLater>(&control_)) return (*later)(window, app);
    return std::move(std::get<brix::AnyElement>(control_));
  }

 private:
  using RenderLater = base::UniqueFunction<brix::AnyElement(brix::Window&, brix::App&)>;
  std::variant<brix::AnyElement, RenderLater> control_;
};

}  // namespace kivora::ui::components
