/*
 * Gives layout tests a childless element: its fixed pixel size goes into the layout request, and
 * the bounds that prepaint receives go out through an optional callback, while paint draws
 * nothing.
 */
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "base/unique_function.h"
#include "framework/elements/element.h"
#include "framework/style/style.h"

namespace brix::testing {

// A leaf of a fixed size that tells where it was prepainted.
struct FixedLeaf {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  float width = 0;
  float height = 0;
  // Runs on each prepaint, so a leaf prepainted twice reports twice; may stay unset when only the
  // space taken matters.
  base::UniqueFunction<void(const Bounds<Pixels>&)> prepainted_at;

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App&) {
    // Only the size is set; everything else keeps the defaults of Style.
    Style style;
    style.size = {Length::pixels(width), Length::pixels(height)};
    return {window.request_layout(style, {}), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, ElementWindow&,
                          App&) {
    if (prepainted_at) prepainted_at(bounds);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, ElementWindow&,
             App&) {}
};

}  // namespace brix::testing
