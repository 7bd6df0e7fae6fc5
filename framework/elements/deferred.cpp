/*
 * Postpones an element's child so that it draws once the rest of the tree has. Layout treats the
 * child as if it stood in place, then Deferred's prepaint moves it into the window's list. After
 * the tree's prepaint, the list is prepainted level by level, and after the tree's paint it is
 * painted. Both passes walk positions sorted by priority and leave the list in recording order. A
 * record with an element is drawn and its reads are collected; a record without one is replayed
 * from its stored ranges.
 */
#include "framework/elements/deferred.h"

#include <algorithm>

#include "base/panic.h"
#include "framework/app/app.h"

namespace brix {
namespace {

constexpr int kMaxDeferredDepth = 10;

// Deferred::prepaint empties the child, so a second layout or prepaint of the same element ends
// here.
AnyElement& present(std::optional<AnyElement>& child) {
  if (!child) base::fatal("a deferred element has no child");
  return *child;
}

// The positions from..to of the list, by ascending priority, ties in recording order.
std::vector<size_t> by_priority(const std::vector<DeferredDraw>& draws, size_t from, size_t to) {
  std::vector<size_t> order;
  order.reserve(to - from);
  for (size_t i = from; i < to; ++i) order.push_back(i);
  // Has to be stable: priorities 5, 1, 5 at positions 0, 1, 2 must give 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return draws[a].priority < draws[b].priority; });
  return order;
}

// Runs `phase` with a fresh set on the App's accessed-entity stack: answers what it read,
// which the enclosing set takes in as well.
template <class F>
EntityIdSet reading(App& app, F&& phase) {
  base::BorrowCell<AccessedEntities>& accessed = app.entities().accessed_entities();
  // The borrow ends with this statement, so `phase` can borrow the cell to note reads or nest
  // another reading.
  accessed.borrow_mut()->stack.emplace_back();
  phase();
  auto sets = accessed.borrow_mut();
  if (sets->stack.empty()) return {};
  EntityIdSet read = std::move(sets->stack.back());
  sets->stack.pop_back();
  // With this call's own set popped, the top of the stack is the caller's set; the base takes the
  // reads when there is none.
  EntityIdSet& enclosing = sets->stack.empty() ? sets->base : sets->stack.back();
  read.for_each([&](EntityId id) { enclosing.insert(id); });
  return read;
}

// A replayed draw read what it read last time: those entities that still live count again.
void record_replayed_reads(const DeferredDraw& draw, App& app) {
  std::vector<EntityId> ids;
  draw.accessed_entities.for_each([&](EntityId id) { ids.push_back(id); });
  app.entities().record_reads(ids);
}

}  // namespace

std::pair<LayoutId, std::monostate> Deferred::request_layout(const std::optional<GlobalElementId>&,
                                                             ElementWindow& window, App& app) {
  return {present(child).request_layout(window, app), {}};
}

std::monostate Deferred::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&,
                                  ElementWindow& window, App&) {
  AnyElement element = std::move(present(child));
  // A moved-from optional still holds a value; the reset makes it count as empty.
  child.reset();
  window.defer_draw(std::move(element), window.element_offset(), priority, std::nullopt);
  return {};
}

void prepaint_deferred_draws(std::vector<DeferredDraw>& draws, ElementWindow& window, App& app) {
  size_t start = 0;
  // Draws recorded during a pass land at `end` or later and form the next level. Ten nested draws
  // use levels 0 to 9; an eleventh is met at level 10.
  for (int level = 0; start < draws.size(); ++level) {
    if (level == kMaxDeferredDepth) base::fatal("Exceeded maximum (10) deferred depth");
    size_t end = draws.size();
    for (size_t i : by_priority(draws, start, end)) {
      // Taken out: prepaint may record further draws and move the list.
      std::optional<AnyElement> element = std::move(draws[i].element);
      draws[i].element.reset();
      // A copy, since a reference into the list would dangle once a nested draw makes it grow.
      const DeferredDraw draw = draws[i];
      window.reenter_dispatch_node(draw.dispatch_node);
      PrepaintIndex before = window.prepaint_index();
      if (element) {
        EntityIdSet read = reading(app, [&] {
          window.enter_deferred_draw(draw);
          window.push_element_offset(draw.offset);
          if (draw.content_mask) window.push_content_mask(*draw.content_mask);
          element->prepaint(window, app);
          if (draw.content_mask) window.pop_content_mask();
          window.pop_element_offset();
          window.leave_deferred_draw();
        });
        draws[i].accessed_entities = std::move(read);
      } else {
        record_replayed_reads(draw, app);
        // Replays the range of the last draw; the record then gets the range this frame's copy
        // takes up.
        window.reuse_prepaint(draw.prepaint_range);
      }
      draws[i].prepaint_range = {before, window.prepaint_index()};
      draws[i].element = std::move(element);
    }
    start = end;
  }
}

void paint_deferred_draws(std::vector<DeferredDraw>& draws, ElementWindow& window, App& app) {
  // Taken out: what is deferred while painting is dropped.
  std::vector<DeferredDraw> painting = std::move(draws);
  draws.clear();
  for (size_t i : by_priority(painting, 0, painting.size())) {
    // A reference will do here: nothing appends to the local list.
    DeferredDraw& draw = painting[i];
    window.reenter_dispatch_node(draw.dispatch_node);
    PaintIndex before = window.paint_index();
    if (draw.element) {
      EntityIdSet read = paint_deferred_draw(draw, window, app);
      // Added to the reads of the prepaint, not put in their place, so the record covers both
      // phases.
      read.for_each([&](EntityId id) { draw.accessed_entities.insert(id); });
    } else {
      window.reuse_paint(draw.paint_range);
    }
    draw.paint_range = {before, window.paint_index()};
  }
  draws = std::move(painting);
}

DeferredDraw carried_deferred_draw(const DeferredDraw& draw, uint64_t dispatch_node) {
  // Filled by position, so the values must follow the declaration order of DeferredDraw.
  return {std::nullopt,
          draw.offset,
          draw.priority,
          draw.content_mask,
          dispatch_node,
          draw.view,
          draw.element_id_path,
          draw.text_style,
          draw.rem_size,
          draw.accessed_entities,
          draw.prepaint_range,
          draw.paint_range,
          {}};
}

// Needs a record with an element that has been prepainted; the offset is pushed in prepaint only.
EntityIdSet paint_deferred_draw(DeferredDraw& draw, ElementWindow& window, App& app) {
  return reading(app, [&] {
    window.reenter_dispatch_node(draw.dispatch_node);
    window.enter_deferred_draw(draw);
    if (draw.content_mask) window.push_content_mask(*draw.content_mask);
    present(draw.element).paint(window, app);
    if (draw.content_mask) window.pop_content_mask();
    window.leave_deferred_draw();
  });
}

}  // namespace brix
