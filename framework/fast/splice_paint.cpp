// The paint of a spliced view: the kept node's paint output of the last frame is copied
// around its rebuilt descendants, which paint in their recorded context.
#include "framework/app/app.h"
#include "framework/fast/descendant_context.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/node_recording.h"
#include "framework/fast/splice.h"
#include "framework/window/window.h"

namespace brix::splice {

namespace {

// Where a gap of the kept node's paint output began in the last frame and where its copy
// begins in this one.
struct PaintGap {
  PaintIndex recorded_start;
  PaintIndex copied_at;
};

PaintGap copy_paint_gap(Window& window, const PaintIndex& from, const PaintIndex& to) {
  PaintGap gap{from, window.paint_index()};
  window.reuse_paint({from, to});
  return gap;
}

void append_hover_list(std::vector<HoverRead>& to, const HoverReads& reads) {
  if (reads) to.insert(to.end(), reads->begin(), reads->end());
}

}  // namespace

void paint_spliced(Window& window, const GlobalElementId& id, SplicedPrepaint& spliced, App& app) {
  const RetainedTree& previous = window.rendered_frame().retained_tree;
  const RetainedNode& old = previous.node(spliced.old_node);
  RetainedWindowState& retained = window.retained();
  retained.open_node_ids.push_back(id);
  retained.drain_pending_hover_reads();
  retained.hover_read_ranges.emplace_back();
  size_t hover_start = retained.hover_reads.size();
  PaintIndex start = window.paint_index();
  ReadPositions reads = dependency_scope::open(app);

  std::vector<PaintGap> gaps;
  gaps.reserve(spliced.entries.size() + 1);
  PaintIndex cursor = old.paint.start;
  for (SpliceEntry& entry : spliced.entries) {
    const RetainedNode& below = previous.node(entry.node);
    if (!below.snapshot) base::fatal("called `Option::unwrap()` on a `None` value");
    gaps.push_back(copy_paint_gap(window, cursor, below.paint.start));
    DescendantContext saved = enter_descendant_context(window, entry.id, *below.snapshot, *below.context);
    const ElementId& own = last_element_id(entry.id);
    if (entry.prepainted) {
      window.element_id_stack().push(own);
      window.reenter_dispatch_node(entry.dispatch_node);
      retained_view::paint(entry.view, entry.id, *entry.prepainted, window, app);
      window.element_id_stack().pop();
    }
    leave_descendant_context(window, std::move(saved));
    cursor = below.paint.end;
  }
  gaps.push_back(copy_paint_gap(window, cursor, old.paint.end));

  // The kept nodes' paint came along with their gap's: they are live where it now lies.
  RetainedTree& next = window.next_frame().retained_tree;
  std::vector<HoverRead> kept_hover_reads;
  append_hover_list(kept_hover_reads, old.own_hover_reads);
  std::optional<size_t> nested_end;
  for (auto [index, gap_index] : spliced.copied_nodes) {
    RetainedNode& copied = next.node(index);
    if (!nested_end || index >= *nested_end) {
      append_hover_list(kept_hover_reads, copied.subtree_hover_reads);
      nested_end = index + 1 + copied.subtree_size;
    }
    if (copied.paint_state != NodePaintState::Copied) continue;
    const PaintGap& gap = gaps[gap_index];
    copied.paint = {moved_index(copied.paint.start, gap.recorded_start, gap.copied_at),
                    moved_index(copied.paint.end, gap.recorded_start, gap.copied_at)};
    copied.paint_state = NodePaintState::Painted;
  }

  retained.drain_pending_hover_reads();
  auto [all, own] = dependency_scope::close(app, reads);
  auto subtree_hover_reads = std::make_shared<std::vector<HoverRead>>(kept_hover_reads);
  subtree_hover_reads->insert(subtree_hover_reads->end(),
                              retained.hover_reads.begin() + static_cast<ptrdiff_t>(hover_start),
                              retained.hover_reads.end());
  RetainedNode& written = next.node(spliced.new_node);
  written.paint = {start, window.paint_index()};
  written.paint_state = NodePaintState::Painted;
  written.subtree_hover_reads = subtree_hover_reads;
  written.subtree_reads = DependencySet::merge(written.subtree_reads, all);
  written.own_reads = DependencySet::merge(written.own_reads, own);
  retained.hover_read_ranges.pop_back();
  retained.open_node_ids.pop_back();

  // A kept answer that flipped since it was recorded: the copies painted the old one, so
  // this node and those around it build again in the next draw.
  if (!hover_reads_unchanged(window, kept_hover_reads)) {
    for (const GlobalElementId& open : retained.open_node_ids) retained.pending_invalidations.insert(open);
    retained.pending_invalidations.insert(id);
    window.request_animation_frame();
  }
  retained.hover_reads.resize(hover_start);
  node_recording::append_hover_reads(window, *subtree_hover_reads);
}

}  // namespace brix::splice
