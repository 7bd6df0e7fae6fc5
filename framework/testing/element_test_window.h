#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "framework/element/element_window.h"
#include "framework/element/path_hash.h"
#include "framework/fast/layout/layout_engine.h"
#include "framework/scene/scene.h"
#include "framework/scene/snapped_quad.h"
#include "framework/style/style.h"
#include "framework/window/global_element_id.h"

namespace brix::testing {

// The element phases' window over a bare layout engine, with a dispatch tree of parent
// links and a focus map, for tests of elements outside a real window's draw.
class ElementTestWindow : public ElementWindow {
 public:
  float scale = 1;
  Pixels rem = Pixels(16);
  std::unique_ptr<LayoutEngine> engine = std::make_unique<LayoutEngine>();
  std::vector<Point<Pixels>> offsets;
  std::vector<std::optional<uint64_t>> dispatch_parents;  // by node index
  std::vector<uint64_t> node_stack;
  std::optional<FocusId> focus_found;
  std::shared_ptr<FocusMap> focus_map = std::make_shared<FocusMap>();
  PathHashStack hashes;
  ElementIdStack ids;
  GlobalIdInterner interner;
  Scene painted;
  float opacity = 1;
  SceneBounds content_mask{{0, 0}, {1000, 1000}};
  std::vector<TextStyleRefinement> text_styles;  // the stack as pushed now
  std::vector<size_t> text_style_depths;         // its depth whenever content ran

  float scale_factor() const override { return scale; }
  Pixels rem_size() const override { return rem; }
  PathHashStack& path_hashes() override { return hashes; }
  void push_element_id(ElementId id) override { ids.push(std::move(id)); }
  void pop_element_id() override { ids.pop(); }
  GlobalElementId intern_global_element_id() override { return interner.intern(ids); }
  std::unique_ptr<LayoutEngine>& layout_engine_slot() override { return engine; }
  LayoutId request_layout(const Style& style, std::span<const LayoutId> children) override {
    return engine->request_layout(std::nullopt, style, rem.value, scale, children);
  }
  Point<Pixels> element_offset() const override { return offsets.empty() ? Point<Pixels>{} : offsets.back(); }
  void push_element_offset(Point<Pixels> offset) override { offsets.push_back(offset); }
  void pop_element_offset() override { offsets.pop_back(); }
  uint64_t push_dispatch_node() override {
    dispatch_parents.push_back(node_stack.empty() ? std::nullopt : std::optional(node_stack.back()));
    node_stack.push_back(dispatch_parents.size() - 1);
    return node_stack.back();
  }
  void pop_dispatch_node() override { node_stack.pop_back(); }
  void reenter_dispatch_node(uint64_t node) override {
    node_stack.clear();
    for (std::optional<uint64_t> at = node; at; at = dispatch_parents[*at]) node_stack.insert(node_stack.begin(), *at);
  }
  std::optional<FocusId> frame_focus_id() const override { return focus_found; }
  std::optional<FocusHandle> focus_handle(FocusId id) const override { return FocusHandle::for_id(id, focus_map); }
  Size<Pixels> viewport = {Pixels(1000), Pixels(1000)};
  Pixels margin = Pixels(0);
  Size<Pixels> viewport_size() const override { return viewport; }
  Pixels edge_margin() const override { return margin; }
  Scene& scene() override { return painted; }
  QuadPaintContext quad_paint_context() const override { return {scale, opacity, content_mask}; }
  void with_text_style(const TextStyleRefinement* refinement, FunctionRef<void()> f) override {
    if (refinement) text_styles.push_back(*refinement);
    text_style_depths.push_back(text_styles.size());
    f();
    if (refinement) text_styles.pop_back();
  }
};

}  // namespace brix::testing
