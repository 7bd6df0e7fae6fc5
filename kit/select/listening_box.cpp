/*
 * Wraps a child element and passes layout, prepaint and paint on to it, calling the listener
 * callback with the box's bounds just before the child paints.
 */
#include "kit/select/listening_box.h"

namespace brix_kit {

std::pair<brix::LayoutId, ListeningBox::RequestLayoutState> ListeningBox::request_layout(
    const std::optional<brix::GlobalElementId>&, brix::ElementWindow& window, brix::App& app) {
  // The child moves into the layout state, which the later phases use, so a box can be laid out
  // only once.
  RequestLayoutState state{std::move(child_)};
  child_.reset();
  return {state.child->request_layout(window, app), std::move(state)};
}

ListeningBox::PrepaintState ListeningBox::prepaint(const std::optional<brix::GlobalElementId>&,
                                                   brix::Bounds<brix::Pixels>, RequestLayoutState& state,
                                                   brix::ElementWindow& window, brix::App& app) {
  state.child->prepaint(window, app);
  return {};
}

void ListeningBox::paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels> bounds,
                         RequestLayoutState& state, PrepaintState&, brix::ElementWindow& window, brix::App& app) {
  // An empty callback is skipped and the child still paints.
  if (listen_) listen_(bounds, window, app);
  state.child->paint(window, app);
}

}  // namespace brix_kit
