/*
 * Stores a frame's nodes in insertion order and finds them by element id through an open-addressed
 * table of indices. Inserting makes room in the table first, appends the node, then probes for its
 * id; lookups follow the same probe. The table holds no ids of its own, so each probe compares
 * against the node list, and the two must be cleared together. Text style comparison lives here
 * too.
 */
#include "framework/fast/retained_tree.h"

#include <algorithm>
#include <bit>
#include <utility>

#include <fmt/format.h>

#include "base/panic.h"

namespace brix {

namespace {

// Unlike a float comparison, this holds a NaN equal to the same NaN and tells 0 from -0.
bool same_bits(const Hsla& a, const Hsla& b) {
  return std::bit_cast<uint32_t>(a.h) == std::bit_cast<uint32_t>(b.h) &&
         std::bit_cast<uint32_t>(a.s) == std::bit_cast<uint32_t>(b.s) &&
         std::bit_cast<uint32_t>(a.l) == std::bit_cast<uint32_t>(b.l) &&
         std::bit_cast<uint32_t>(a.a) == std::bit_cast<uint32_t>(b.a);
}

bool same_bits(const std::optional<Hsla>& a, const std::optional<Hsla>& b) {
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

// Serves underlines and strikethroughs, so it compares what both have; the caller compares the
// underline's waviness.
template <class Line>
bool same_line(const std::optional<Line>& a, const std::optional<Line>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->thickness.value == b->thickness.value && same_bits(a->color, b->color));
}

[[noreturn]] void index_out_of_range(size_t index, size_t length) {
  base::fatal(fmt::format("index out of bounds: the len is {} but the index is {}", length, index));
}

}  // namespace

bool text_style_equal(const TextStyle& a, const TextStyle& b) {
  bool underline_equal =
      same_line(a.underline, b.underline) && (!a.underline || a.underline->wavy == b.underline->wavy);
  return same_bits(a.color, b.color) && a.font_family == b.font_family && a.font_features == b.font_features &&
         a.font_fallbacks == b.font_fallbacks && a.font_size.kind == b.font_size.kind &&
         a.font_size.value == b.font_size.value && a.line_height.kind == b.line_height.kind &&
         a.line_height.value == b.line_height.value && a.font_weight == b.font_weight && a.font_style == b.font_style &&
         same_bits(a.background_color, b.background_color) && underline_equal &&
         same_line(a.strikethrough, b.strikethrough) && a.white_space == b.white_space &&
         a.text_overflow == b.text_overflow && a.text_align == b.text_align && a.line_clamp == b.line_clamp;
}

// Linear probing. The mask needs a power-of-two table, which growth gives: 64, 128, 256. There
// must be at least one free slot, or the search for a missing id would not end, and the table must
// not be empty, as the mask would wrap round.
size_t RetainedTree::slot_of(const GlobalElementId& id) const {
  size_t mask = slots_.size() - 1;
  for (size_t slot = IdHasher::hash_word(id.hash) & mask;; slot = (slot + 1) & mask) {
    uint32_t entry = slots_[slot];
    if (entry == 0 || nodes_[entry - 1].id == id) return slot;
  }
}

void RetainedTree::grow() {
  // With 64 slots, the 33rd distinct id brings growth to 128, since 2 * 33 exceeds 64.
  std::vector<uint32_t> old = std::exchange(slots_, std::vector<uint32_t>(std::max<size_t>(64, 2 * slots_.size())));
  for (uint32_t entry : old) {
    // Slots depend on the mask, so every entry is placed anew. The ids come from the node list,
    // which growth leaves alone.
    if (entry != 0) slots_[slot_of(nodes_[entry - 1].id)] = entry;
  }
}

RetainedTree::Lookup RetainedTree::index_of(const GlobalElementId& id) const {
  // Also keeps the probe away from a table that has not been allocated yet.
  if (mapped_ == 0) return {};
  uint32_t entry = slots_[slot_of(id)];
  if (entry == 0) return {};
  return {true, is_live(nodes_[entry - 1].paint_state), entry - 1u};
}

size_t RetainedTree::insert(RetainedNode node) {
  size_t index = nodes_.size();
  // At most half full, so that a probe ends soon.
  if (2 * (mapped_ + 1) > slots_.size()) grow();
  nodes_.push_back(std::move(node));
  size_t slot = slot_of(nodes_.back().id);
  if (slots_[slot] != 0) {
    // The second node stays in the list under its own index, but a lookup ends at the first, which
    // now answers as not live.
    nodes_[slots_[slot] - 1].paint_state = NodePaintState::NotPainted;
  } else {
    slots_[slot] = static_cast<uint32_t>(index + 1);
    ++mapped_;
  }
  return index;
}

void RetainedTree::clear() {
  nodes_.clear();
  // With nothing mapped the slots are zero already. The table keeps its size for the next frame.
  if (mapped_ > 0) std::fill(slots_.begin(), slots_.end(), 0);
  mapped_ = 0;
}

RetainedNode& RetainedTree::node(size_t index) {
  if (index >= nodes_.size()) index_out_of_range(index, nodes_.size());
  return nodes_[index];
}

const RetainedNode& RetainedTree::node(size_t index) const {
  if (index >= nodes_.size()) index_out_of_range(index, nodes_.size());
  return nodes_[index];
}

}  // namespace brix
