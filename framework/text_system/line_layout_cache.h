#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/borrow_cell.h"
#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/line_layout.h"
#include "framework/text_system/shape_cache.h"
#include "framework/text_system/text_run.h"

namespace brix {

class PlatformTextSystem;
struct LineLayoutFrames;
struct LineLayoutKeyView;

// Where a new visual line begins in a wrapped line: the first glyph of the line, as a run and
// glyph index into the unwrapped layout.
struct WrapBoundary {
  size_t run_ix = 0;
  size_t glyph_ix = 0;
  friend bool operator==(const WrapBoundary&, const WrapBoundary&) = default;
};

// A shaped line with the boundaries of its visual lines at one wrap width.
struct WrappedLineLayout {
  std::optional<Pixels> wrap_width;
  std::shared_ptr<const LineLayout> unwrapped_layout;
  std::vector<WrapBoundary> wrap_boundaries;
};

// A position in the current frame's record: taken before and after retained content lays
// out, a pair of them is the range that content carries into the next frame.
struct LineLayoutIndex {
  uint64_t font_generation = 0;
  size_t lines = 0;
  size_t wrapped_lines = 0;
  friend bool operator==(const LineLayoutIndex&, const LineLayoutIndex&) = default;
};

// A window's cache of shaped and wrapped lines, organised by frames: a frame's requests fill
// the current record, a layout the previous frame used moves over instead of being shaped
// again, and a layout neither used in a frame nor held elsewhere is dropped when the frame
// ends. Main thread only.
class LineLayoutCache {
 public:
  LineLayoutCache(std::shared_ptr<PlatformTextSystem> platform,
                  std::shared_ptr<const std::atomic<uint64_t>> font_generation);
  ~LineLayoutCache();
  LineLayoutCache(const LineLayoutCache&) = delete;
  LineLayoutCache& operator=(const LineLayoutCache&) = delete;

  std::shared_ptr<const LineLayout> layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs,
                                                std::optional<Pixels> cell_width = std::nullopt);
  std::shared_ptr<const LineLayout> layout_line(SharedString text, Pixels font_size, std::span<const FontRun> runs,
                                                std::optional<Pixels> cell_width = std::nullopt);
  std::shared_ptr<const WrappedLineLayout> layout_wrapped_line(const SharedString& text, Pixels font_size,
                                                               std::span<const FontRun> runs,
                                                               std::optional<Pixels> wrap_width,
                                                               std::optional<size_t> max_lines);

  LineLayoutIndex layout_index();
  // Carries the previous frame's layouts of the range into the current frame.
  void reuse_layouts(const LineLayoutIndex& start, const LineLayoutIndex& end);
  // Forgets the current frame's records at and after the index.
  void truncate_layouts(const LineLayoutIndex& index);
  // Ends the frame; the window calls it once after each drawn frame.
  void finish_frame();
  // The font generation; empties the cache when it moved.
  uint64_t sync_generation();

  ShapeCache& shape_cache() { return shape_cache_; }

  struct Counts {
    size_t previous_lines = 0;
    size_t previous_wrapped_lines = 0;
    size_t current_lines = 0;
    size_t current_wrapped_lines = 0;
  };
  // How many layouts each record holds, for tests and diagnostics.
  Counts counts() const;

 private:
  struct WrapScratch;

  std::shared_ptr<const LineLayout> layout_line_keyed(const LineLayoutKeyView& view, SharedString* owned_text);
  uint64_t text_hash(const SharedString& text);
  std::vector<WrapBoundary> wrap_boundaries(std::string_view text, const LineLayout& layout, Pixels wrap_width,
                                            std::optional<size_t> max_lines);

  std::shared_ptr<PlatformTextSystem> platform_;
  std::shared_ptr<const std::atomic<uint64_t>> font_generation_;
  std::unique_ptr<base::BorrowCell<LineLayoutFrames>> frames_;
  std::unique_ptr<base::BorrowCell<WrapScratch>> wrap_scratch_;
  uint64_t generation_;
  ShapeCache shape_cache_;
  // Measuring one text at several widths asks for it again and again, so the hash of the
  // long text asked for last is kept. The text is held: no other text can take its address.
  SharedString hashed_text_;
  uint64_t hashed_text_hash_ = 0;
};

}  // namespace brix
