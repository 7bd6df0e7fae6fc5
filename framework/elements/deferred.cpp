#include "framework/elements/deferred.h"

#include <algorithm>

#include "base/panic.h"
#include "framework/app/app.h"

namespace brix {
namespace {

constexpr int kMaxDeferredDepth = 10;

AnyElement& present(std::optional<AnyElement>& child) {
  if (!child) base::fatal("a deferred element has no child");
  return *child;
}

void sort_by_priority(std::vector<DeferredDraw>& draws, size_t from) {
  std::stable_sort(draws.begin() + static_cast<ptrdiff_t>(from), draws.end(),
                   [](const DeferredDraw& a, const DeferredDraw& b) { return a.priority < b.priority; });
}

}  // namespace

std::pair<LayoutId, std::monostate> Deferred::request_layout(const std::optional<GlobalElementId>&,
                                                             ElementWindow& window, App& app) {
  return {present(child).request_layout(window, app), {}};
}

std::monostate Deferred::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&,
                                  ElementWindow& window, App&) {
  AnyElement element = std::move(present(child));
  child.reset();
  window.defer_draw(std::move(element), window.element_offset(), priority, std::nullopt);
  return {};
}

void prepaint_deferred_draws(std::vector<DeferredDraw>& draws, ElementWindow& window, App& app) {
  size_t start = 0;
  for (int batch = 0; start < draws.size(); ++batch) {
    if (batch == kMaxDeferredDepth) base::fatal("Exceeded maximum (10) deferred depth");
    size_t end = draws.size();
    sort_by_priority(draws, start);
    for (size_t i = start; i < end; ++i) {
      // Copied: prepaint may record further draws and move the list.
      DeferredDraw draw = draws[i];
      window.reenter_dispatch_node(draw.dispatch_node);
      window.enter_deferred_draw(draw);
      window.push_element_offset(draw.offset);
      if (draw.content_mask) window.push_content_mask(*draw.content_mask);
      draw.element.prepaint(window, app);
      if (draw.content_mask) window.pop_content_mask();
      window.pop_element_offset();
      window.leave_deferred_draw();
    }
    start = end;
  }
}

void paint_deferred_draws(std::vector<DeferredDraw>& draws, ElementWindow& window, App& app) {
  sort_by_priority(draws, 0);
  for (DeferredDraw& draw : draws) draw.read_entities = paint_deferred_draw(draw, window, app);
}

EntityIdSet paint_deferred_draw(DeferredDraw& draw, ElementWindow& window, App& app) {
  base::BorrowCell<AccessedEntities>& accessed = app.entities().accessed_entities();
  accessed.borrow_mut()->stack.emplace_back();
  window.reenter_dispatch_node(draw.dispatch_node);
  window.enter_deferred_draw(draw);
  if (draw.content_mask) window.push_content_mask(*draw.content_mask);
  draw.element.paint(window, app);
  if (draw.content_mask) window.pop_content_mask();
  window.leave_deferred_draw();

  auto sets = accessed.borrow_mut();
  if (sets->stack.empty()) return {};
  EntityIdSet read = std::move(sets->stack.back());
  sets->stack.pop_back();
  EntityIdSet& enclosing = sets->stack.empty() ? sets->base : sets->stack.back();
  read.for_each([&](EntityId id) { enclosing.insert(id); });
  return read;
}

}  // namespace brix
