#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/text_run.h"

namespace brix {

// A key as a request states it, borrowed: the owned key is built only on a miss. Sizes and
// widths compare as floats: −0 equals +0 and a NaN matches nothing.
struct LineLayoutKeyView {
  std::string_view text;
  Pixels font_size;
  std::span<const FontRun> runs;
  std::optional<Pixels> wrap_width;  // wrapped lines only
  std::optional<size_t> max_lines;   // wrapped lines only
  std::optional<Pixels> cell_width;  // single lines on a cell grid only

  // The hash of a text's bytes, which the key's hash builds on.
  static uint64_t hash_text(std::string_view text);
  // The hash of the fields in order, the text by its hash and floats by their bits with −0
  // as +0.
  uint64_t hash(uint64_t text_hash) const;
  uint64_t hash() const { return hash(hash_text(text)); }
};

// What a line was laid out from, owned by a window's line layout cache. In 64 bytes: what a
// lookup compares of a single-font line lies together, the first font run kept in place and
// further ones on the heap.
class LineLayoutKey {
 public:
  LineLayoutKey(SharedString text, const LineLayoutKeyView& view);
  ~LineLayoutKey();
  LineLayoutKey(const LineLayoutKey&) = delete;
  LineLayoutKey& operator=(const LineLayoutKey&) = delete;

  LineLayoutKeyView view() const;
  bool operator==(const LineLayoutKeyView& view) const;

 private:
  std::span<const FontRun> runs() const;

  // How many runs there are: none, one (in `runs_.one`) or more (in `runs_.more`).
  enum class RunCount : uint8_t { None, One, More };

  SharedString text_;
  Pixels font_size_;
  RunCount run_count_ = RunCount::None;
  bool has_wrap_width_ = false;
  bool has_max_lines_ = false;
  bool has_cell_width_ = false;
  // The key constructs and destroys the member that `run_count_` names.
  union Runs {
    Runs() {}
    ~Runs() {}
    FontRun one;
    std::unique_ptr<std::vector<FontRun>> more;
  } runs_;
  size_t max_lines_ = 0;
  Pixels wrap_width_;
  Pixels cell_width_;
};

static_assert(sizeof(LineLayoutKey) == 64);

}  // namespace brix
