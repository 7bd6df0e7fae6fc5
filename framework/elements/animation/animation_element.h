#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "base/panic.h"
#include "base/unique_function.h"
#include "framework/elements/animation/animation.h"
#include "framework/elements/element.h"
#include "framework/scheduler/task.h"
#include "framework/support/inline_vector.h"

namespace brix {

// Wakes the view at a deadline, so that an animation between its updates costs no frames.
struct AnimationDriver {
  std::optional<Instant> deadline;
  std::optional<Task<void>> task;  // dropping it cancels the wake
};

// What an animation element keeps from frame to frame.
struct AnimationState {
  AnimationDriver driver;
  AnimationPosition position;
};

using AnimationList = InlineVector<Animation, 1>;

namespace detail {
// This frame's animation, starting the state on the element's first layout.
AnimationFrame begin_animation_frame(std::span<const Animation> animations, std::optional<AnimationState>& state,
                                     App& app);
// Asks for the update the frame wants next: the next frame, a wake at its deadline, or none.
void request_next_animation_update(const AnimationFrame& frame, AnimationState& state, ElementWindow& window, App& app);
}  // namespace detail

// Makes sure the view being rendered is notified at the deadline: a wake due no later is
// kept, anything else replaced.
void spawn_animation_driver(AnimationDriver& driver, Instant deadline, ElementWindow& window, App& app);

// Builds its element again each frame from the eased progress of the animation that runs: the
// animations run one after another, the last oneshot one resting at its end, a repeating one
// for as long as the element is drawn. Only a window draws it.
template <Element E>
class AnimationElement {
 public:
  // (the element, the index of the running animation, its eased progress) -> the element shown
  using Animator = base::UniqueFunction<E(E, uint64_t, float)>;
  struct RequestLayoutState {
    std::optional<AnyElement> produced;
  };
  using PrepaintState = std::monostate;

  AnimationElement(ElementId id, E element, AnimationList animations, Animator animator)
      : id_(std::move(id)),
        element_(std::move(element)),
        animations_(std::move(animations)),
        animator_(std::move(animator)) {}

  std::optional<ElementId> id() const { return id_; }

  std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<GlobalElementId>& id,
                                                         ElementWindow& window, App& app) {
    return with_element_state<AnimationState>(window, id, [&](std::optional<AnimationState> state) {
      const AnimationFrame frame =
          detail::begin_animation_frame(std::span<const Animation>(animations_.data(), animations_.size()), state, app);
      const float eased = animations_[frame.index].easing(frame.progress);
      if (!element_) base::fatal("should only be called once");
      E taken = std::move(*element_);
      element_.reset();
      AnyElement produced(animator_(std::move(taken), frame.index, eased));
      LayoutId layout_id = produced.request_layout(window, app);
      detail::request_next_animation_update(frame, *state, window, app);
      return std::pair{std::pair{layout_id, RequestLayoutState{std::move(produced)}}, std::move(state)};
    });
  }

  PrepaintState prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState& state,
                         ElementWindow& window, App& app) {
    state.produced->prepaint(window, app);
    return {};
  }

  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState& state, PrepaintState&,
             ElementWindow& window, App& app) {
    state.produced->paint(window, app);
  }

 private:
  ElementId id_;
  std::optional<E> element_;
  AnimationList animations_;
  Animator animator_;
};

// The element animated by one animation.
template <Element E, class F>
AnimationElement<E> with_animation(E element, ElementId id, Animation animation, F animator) {
  AnimationList animations;
  animations.emplace_back(std::move(animation));
  return AnimationElement<E>(std::move(id), std::move(element), std::move(animations), std::move(animator));
}

// The element animated by a list of animations, run one after another.
template <Element E, class F>
AnimationElement<E> with_animations(E element, ElementId id, AnimationList animations, F animator) {
  return AnimationElement<E>(std::move(id), std::move(element), std::move(animations), std::move(animator));
}

}  // namespace brix
