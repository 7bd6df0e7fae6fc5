#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <variant>
#include <vector>

#include "base/unique_function.h"
#include "framework/elements/hover_freeze_record.h"
#include "framework/elements/mouse_event.h"
#include "framework/window/hitbox.h"

namespace brix {

// A listener of one pointer event kind, given the element's hitbox; it hears both phases and
// checks the phase and the hover itself.
template <class E>
using PointerListener = base::UniqueFunction<void(const E&, DispatchPhase, const Hitbox&, ElementWindow&, App&)>;

// The per-kind pointer listener lists of an element, in the order they register; a list
// never added to is a null pointer.
template <class... Es>
class PointerListenerListsOf {
 public:
  template <class E>
  void add(PointerListener<E> listener) {
    auto& list = std::get<std::unique_ptr<std::vector<PointerListener<E>>>>(lists_);
    if (!list) list = std::make_unique<std::vector<PointerListener<E>>>();
    list->push_back(std::move(listener));
  }
  bool any() const {
    return (... || static_cast<bool>(std::get<std::unique_ptr<std::vector<PointerListener<Es>>>>(lists_)));
  }
  // Takes every list, kind by kind in order, handing each to `f(std::vector<PointerListener<E>>&&)`.
  template <class F>
  void take_each(F&& f) {
    (take_one<Es>(f), ...);
  }

 private:
  template <class E, class F>
  void take_one(F& f) {
    if (auto list = std::move(std::get<std::unique_ptr<std::vector<PointerListener<E>>>>(lists_))) f(std::move(*list));
  }
  std::tuple<std::unique_ptr<std::vector<PointerListener<Es>>>...> lists_;
};

using PointerListenerLists = PointerListenerListsOf<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitEvent,
                                                    FileDropEvent, ScrollWheelEvent, PinchEvent>;

enum class ClickKey : uint8_t { Enter, Space };
// A click by the mouse: the press that started it and the release that ended it.
struct MouseClick {
  MouseDownEvent down;
  MouseUpEvent up;
};
// A click by the keyboard on the focused element.
struct KeyboardClick {
  ClickKey key = ClickKey::Enter;
  Bounds<Pixels> bounds;
};
using ClickEvent = std::variant<MouseClick, KeyboardClick>;

using ClickListener = std::shared_ptr<base::UniqueFunction<void(const ClickEvent&, ElementWindow&, App&)>>;

}  // namespace brix
