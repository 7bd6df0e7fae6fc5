#pragma once

#include <optional>
#include <utility>

#include "base/unique_function.h"
#include "framework/elements/element.h"

namespace brix_kit {

// Around a select's box or its drop-down: before the child paints, `listen` registers the
// window listeners the child needs, on a dispatch node above the child's own, so that keys
// typed into the child's focused descendants (the query input) reach them first.
class ListeningBox {
 public:
  using Listen = base::UniqueFunction<void(brix::Bounds<brix::Pixels>, brix::ElementWindow&, brix::App&)>;
  struct RequestLayoutState {
    std::optional<brix::AnyElement> child;
  };
  using PrepaintState = std::monostate;

  ListeningBox(Listen listen, brix::AnyElement child) : listen_(std::move(listen)), child_(std::move(child)) {}

  std::optional<brix::ElementId> id() const { return std::nullopt; }
  std::pair<brix::LayoutId, RequestLayoutState> request_layout(const std::optional<brix::GlobalElementId>&,
                                                               brix::ElementWindow& window, brix::App& app);
  PrepaintState prepaint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>,
                         RequestLayoutState& state, brix::ElementWindow& window, brix::App& app);
  void paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels> bounds, RequestLayoutState& state,
             PrepaintState&, brix::ElementWindow& window, brix::App& app);

 private:
  Listen listen_;
  std::optional<brix::AnyElement> child_;
};

}  // namespace brix_kit
