/*
 * Lays out text elements as measured leaves with the default style, carrying a leaf's node over
 * from the last frame where possible. A request with a key looks up its earlier entry and first
 * tries to keep that node's layout, by handing it over from the old text or by checking that the
 * new text gives the same measurements. Failing that, it refits the claimed node or makes a new
 * leaf.
 */
#include <array>
#include <bit>

#include "framework/layout/layout_engine.h"
#include "framework/layout/node_style.h"

namespace brix {

namespace {

// The measure function shares ownership of the text, so the text lives at least as long as the
// function does.
MeasureFn text_measure(std::shared_ptr<MeasuredText> text) {
  return [text = std::move(text)](const MeasureInput& input) { return text->measure(input); };
}

}  // namespace

uint64_t LayoutEngine::default_style_fingerprint(float rem_size, float scale_factor) {
  // Compares bits, as the fingerprint does, so a NaN matches itself and does not force a new hash
  // on each call.
  auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
  if (!default_style_fingerprint_ || !same(default_style_fingerprint_->rem_size, rem_size) ||
      !same(default_style_fingerprint_->scale_factor, scale_factor)) {
    default_style_fingerprint_ =
        DefaultStyleFingerprint{rem_size, scale_factor, style_fingerprint(Style(), rem_size, scale_factor)};
  }
  return default_style_fingerprint_->fingerprint;
}

LayoutAdoption LayoutEngine::reuse_text_leaf(const ClaimEntry& entry, MeasuredText& text, Window* window, App* app) {
  if (entry.element_state) {
    LayoutAdoption adoption = text.adopt_previous_layout(*entry.element_state);
    if (adoption != LayoutAdoption::None) {
      ++counters_.measured_reused_by_check;
      return adoption;
    }
  }
  // The new text may still answer every measurement the node's layout rests on as before.
  if (entry.measure_cache && entry.measure_cache->holds_measurements()) {
    std::array<MeasureEntry, MeasureCache::kMaxEntries> entries;
    size_t count = entry.measure_cache->copy_entries(entries);
    size_t agreed = 0;
    for (; agreed < count; ++agreed) {
      ++counters_.measure_calls;
      Size<float> size = text.measure(MeasureInput{entries[agreed].known, entries[agreed].available, window, app});
      // Stops at the first size that differs: with three entries and a mismatch in the second,
      // agreed stays at 1 and the leaf is not reused.
      if (size.width != entries[agreed].width || size.height != entries[agreed].height) break;
    }
    if (agreed == count) {
      ++counters_.measured_reused_by_remeasure;
      return LayoutAdoption::ReplacePrevious;
    }
  }
  // The trial measurements above may have left results in the text, so they are dropped before it
  // is measured afresh.
  text.discard_layout();
  return LayoutAdoption::None;
}

LayoutId LayoutEngine::request_measured_layout(std::optional<uint64_t> key, std::shared_ptr<MeasuredText> text,
                                               float rem_size, float scale_factor, Window* window, App* app) {
  uint64_t fingerprint = default_style_fingerprint(rem_size, scale_factor);
  ClaimEntry* previous = key ? find_claim(*key) : nullptr;
  // An entry already claimed in this frame is not reused, so a repeated key cannot share one node
  // between two texts.
  if (previous && previous->claimed_frame != frame_number_ && previous->measured &&
      previous->style_fingerprint == fingerprint) {
    LayoutAdoption adoption = reuse_text_leaf(*previous, *text, window, app);
    if (adoption != LayoutAdoption::None) {
      claim_entry(*key, previous);
      // Kept as it is, the previous text measures the node on; the new one is dropped.
      if (adoption == LayoutAdoption::ReplacePrevious) {
        // text_measure copies the pointer, so it has to run before the move on the next line.
        previous->measure_cache = set_leaf_measure(previous->node, text_measure(text), false);
        previous->element_state = std::move(text);
      }
      return previous->node;
    }
  }

  ++counters_.measured_requests;
  // Without a key there is no entry to claim, and the request goes straight to a new leaf.
  Claim claimed = key ? claim_entry(*key, previous) : Claim{ClaimOutcome::Fresh, nullptr};
  if (claimed.outcome != ClaimOutcome::Claimed) {
    LayoutId node =
        new_measured_leaf(node_style_for(Style(), rem_size, scale_factor, fingerprint), text_measure(text), nullptr);
    if (claimed.outcome == ClaimOutcome::NewKey) {
      register_node(key, node, fingerprint, true, leaf_cache(node), std::move(text));
    } else {
      // The leaf is registered without a key, so it does not displace the entry that holds the
      // key.
      register_node(std::nullopt, node, fingerprint, true, nullptr);
    }
    return node;
  }
  ClaimEntry& entry = *claimed.entry;
  update_style(entry, Style(), rem_size, scale_factor);
  // The claimed node may have served something other than a measured leaf, so its style and
  // children are reset too.
  update_children(entry.node, {});
  ++counters_.measured_reuse_count;
  entry.measure_cache = set_leaf_measure(entry.node, text_measure(text), true);
  mark_dirty(entry.node);
  entry.measured = true;
  entry.element_state = std::move(text);
  return entry.node;
}

}  // namespace brix
