#pragma once

#include <optional>
#include <utility>

#include "framework/elements/element.h"
#include "framework/elements/element_window.h"

namespace brix_kit {

// Wraps a child, adding a key listener to the dispatch node the child stands in: keys that
// reach that node, from the focused element below it or with nothing focused, are heard.
class KeyListenerElement {
 public:
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  KeyListenerElement(brix::AnyElement child, brix::ElementKeyListener listener)
      : child_(std::move(child)), listener_(std::move(listener)) {}

  std::optional<brix::ElementId> id() const { return std::nullopt; }
  std::pair<brix::LayoutId, std::monostate> request_layout(const std::optional<brix::GlobalElementId>&,
                                                           brix::ElementWindow& window, brix::App& app) {
    return {child_.request_layout(window, app), {}};
  }
  std::monostate prepaint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>, std::monostate&,
                          brix::ElementWindow& window, brix::App& app) {
    child_.prepaint(window, app);
    return {};
  }
  void paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>, std::monostate&, std::monostate&,
             brix::ElementWindow& window, brix::App& app) {
    window.add_key_listener(std::move(listener_));
    child_.paint(window, app);
  }

 private:
  brix::AnyElement child_;
  brix::ElementKeyListener listener_;
};

}  // namespace brix_kit
