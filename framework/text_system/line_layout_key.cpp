/*
 * Hashes and compares the inputs a line was laid out from, so that an owned key can be matched
 * against a borrowed view. The view supplies the hash, and equality then checks the same fields,
 * so two inputs that compare equal must also hash equal. The owned key copies the runs into a
 * union, and its constructor, destructor and run accessor all rely on the run count to know which
 * member is alive.
 */
#include "framework/text_system/line_layout_key.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "base/fx_hash.h"

namespace brix {

namespace {

// −0 hashes as +0, since the two compare equal.
uint64_t float_hash_bits(float v) { return std::bit_cast<uint32_t>(v == 0 ? 0.0f : v); }

// An absent option is stored as a zero placeholder, so the stored value is compared only when its
// flag is set.
bool same_option(bool has, Pixels value, const std::optional<Pixels>& other) {
  return has == other.has_value() && (!has || value.value == other->value);
}

}  // namespace

uint64_t LineLayoutKeyView::hash_text(std::string_view text) { return base::FxHash<std::string>()(text); }

uint64_t LineLayoutKeyView::hash(uint64_t text_hash) const {
  base::FxHasher hasher;
  hasher.add_word(text_hash);
  hasher.add_word(float_hash_bits(font_size.value));
  // The count goes in before the runs, so the words of the run list cannot be taken for those of
  // the options after it.
  hasher.add_word(runs.size());
  for (const FontRun& run : runs) {
    hasher.add_word(run.len);
    hasher.add_word(run.font_id.value);
  }
  auto option = [&](const auto& value, auto bits) {
    // The presence word keeps an absent option apart from one that holds 0.
    hasher.add_word(value.has_value());
    if (value) hasher.add_word(bits(*value));
  };
  option(wrap_width, [](Pixels p) { return float_hash_bits(p.value); });
  option(max_lines, [](size_t n) { return static_cast<uint64_t>(n); });
  option(cell_width, [](Pixels p) { return float_hash_bits(p.value); });
  return hasher.finish();
}

LineLayoutKey::LineLayoutKey(SharedString text, const LineLayoutKeyView& view)
    : text_(std::move(text)),
      font_size_(view.font_size),
      has_wrap_width_(view.wrap_width.has_value()),
      has_max_lines_(view.max_lines.has_value()),
      has_cell_width_(view.cell_width.has_value()),
      max_lines_(view.max_lines.value_or(0)),
      wrap_width_(view.wrap_width.value_or(Pixels(0))),
      cell_width_(view.cell_width.value_or(Pixels(0))) {
  // The union's own constructor starts no member, so each one is constructed in place here before
  // the count names it. With no runs the count stays `None` and neither member is alive.
  if (view.runs.size() == 1) {
    std::construct_at(&runs_.one, view.runs[0]);
    run_count_ = RunCount::One;
  } else if (view.runs.size() > 1) {
    std::construct_at(&runs_.more, std::make_unique<std::vector<FontRun>>(view.runs.begin(), view.runs.end()));
    run_count_ = RunCount::More;
  }
}

LineLayoutKey::~LineLayoutKey() {
  // Only `more` owns heap memory, and the union's empty destructor would not release it.
  if (run_count_ == RunCount::More) std::destroy_at(&runs_.more);
}

std::span<const FontRun> LineLayoutKey::runs() const {
  switch (run_count_) {
    case RunCount::None:
      return {};
    case RunCount::One:
      return {&runs_.one, 1};
    case RunCount::More:
      return *runs_.more;
  }
  return {};
}

LineLayoutKeyView LineLayoutKey::view() const {
  // The view borrows this key's text and runs, so it must not outlive the key.
  LineLayoutKeyView view{text_.view(), font_size_, runs(), std::nullopt, std::nullopt, std::nullopt};
  if (has_wrap_width_) view.wrap_width = wrap_width_;
  if (has_max_lines_) view.max_lines = max_lines_;
  if (has_cell_width_) view.cell_width = cell_width_;
  return view;
}

bool LineLayoutKey::operator==(const LineLayoutKeyView& other) const {
  std::string_view text = text_.view();
  // A text shared with the stored key needs no byte comparison.
  bool same_text = text.size() == other.text.size() && (text.data() == other.text.data() || text == other.text);
  if (!same_text || font_size_.value != other.font_size.value) return false;
  std::span<const FontRun> own_runs = runs();
  // The four-iterator form also compares the lengths, so a run list that is a prefix of the other
  // does not match.
  return std::equal(own_runs.begin(), own_runs.end(), other.runs.begin(), other.runs.end()) &&
         same_option(has_wrap_width_, wrap_width_, other.wrap_width) && has_max_lines_ == other.max_lines.has_value() &&
         (!has_max_lines_ || max_lines_ == *other.max_lines) &&
         same_option(has_cell_width_, cell_width_, other.cell_width);
}

}  // namespace brix
