/*
 * Shapes text by turning styled runs into font runs, with fonts resolved by the shared TextSystem,
 * and asking the line layout cache for the layout. shape_line treats its text as one line, while
 * shape_text splits at line feeds and carries its place in the runs from line to line. Both borrow
 * one scratch vector and hand it back through give_back. That vector is changed without a lock, so
 * calls on one object must not overlap across threads.
 */
#include "framework/text_system/window_text_system.h"

#include <algorithm>
#include <utility>

#include "base/log.h"
#include "framework/text_system/text_system.h"

namespace brix {

// The later initialisers read the member text_system_, since the parameter has been moved from, so
// that member must be declared before them.
WindowTextSystem::WindowTextSystem(std::shared_ptr<TextSystem> text_system)
    : text_system_(std::move(text_system)),
      platform_text_system_(text_system_->platform()),
      line_layout_cache_(platform_text_system_, text_system_->font_generation()) {}

WindowTextSystem::~WindowTextSystem() = default;

void WindowTextSystem::give_back(std::vector<FontRun> runs) {
  // Clearing keeps the capacity, which the next call reuses.
  runs.clear();
  font_runs_scratch_ = std::move(runs);
}

std::vector<FontRun> WindowTextSystem::font_runs_for(std::span<const TextRun> runs) {
  std::vector<FontRun> font_runs = std::exchange(font_runs_scratch_, {});
  // The run that opened the last font run. It is set whenever a font run is pushed, so it may be
  // read only once font_runs is not empty, as the test below does first.
  const TextRun* began_last = nullptr;
  for (const TextRun& run : runs) {
    FontId id = text_system_->resolve_font(run.font);
    // Different fonts may resolve to one face, so ids are compared, not requests. Runs of 3 and 2
    // bytes with the same paint and id become one of 5.
    if (!font_runs.empty() && began_last->same_paint(run) && font_runs.back().font_id == id) {
      font_runs.back().len += run.len;
    } else {
      font_runs.push_back({run.len, id});
      began_last = &run;
    }
  }
  return font_runs;
}

ShapedLine WindowTextSystem::shape_line(SharedString text, Pixels font_size, std::span<const TextRun> runs,
                                        std::optional<Pixels> cell_width) {
  DecorationRuns decorations;
  for (const TextRun& run : runs) add_decoration(decorations, run, run.len);
  std::vector<FontRun> font_runs = font_runs_for(runs);
  // One copy goes to the cache call; the other stays for the returned line.
  SharedString key_text = text;
  std::shared_ptr<const LineLayout> layout =
      line_layout_cache_.layout_line(std::move(key_text), font_size, font_runs, cell_width);
  give_back(std::move(font_runs));
  return {std::move(layout), std::move(text), std::move(decorations)};
}

WrappedLines WindowTextSystem::shape_text(const SharedString& text, Pixels font_size, std::span<const TextRun> runs,
                                          std::optional<Pixels> wrap_width, std::optional<size_t> line_clamp) {
  std::string_view all = text.view();
  WrappedLines lines;
  std::vector<FontRun> font_runs = std::exchange(font_runs_scratch_, {});
  size_t run_ix = 0;
  size_t run_left = runs.empty() ? 0 : runs[0].len;  // bytes of runs[run_ix] not yet taken
  // Moves past used-up (and empty) runs; false when none is left.
  auto next_run = [&] {
    while (run_ix < runs.size() && run_left == 0) {
      if (++run_ix < runs.size()) run_left = runs[run_ix].len;
    }
    return run_ix < runs.size();
  };
  size_t boundaries_so_far = 0;
  size_t start = 0;
  // Runs at least once, so empty text gives one empty line, and text ending in a line feed gives
  // an empty last line.
  for (;;) {
    size_t line_feed = all.find('\n', start);
    size_t end = line_feed == std::string_view::npos ? all.size() : line_feed;
    // Built in place: a line is large, and most texts have only this one.
    WrappedLine& line = lines.emplace_back(nullptr,
                                           line_feed == std::string_view::npos && start == 0
                                               ? text
                                               : SharedString(all.substr(start, end - start)),
                                           DecorationRuns());
    font_runs.clear();
    for (size_t left = end - start; left > 0;) {
      if (!next_run()) {
        LOG_WARN("brix::text_system", "`TextRun`s do not cover the entire to be shaped text");
        break;
      }
      const TextRun& run = runs[run_ix];
      // A run may span lines: 9 bytes over "abc\nabcde" give 3 here, 1 to the line feed, then 5 on
      // the next line.
      size_t piece = std::min(run_left, left);
      // Called for every piece, before the merge test, because it also records the piece's length.
      // A new decoration starts a new font run even when the face is the same.
      bool new_decoration = add_decoration(line.decoration_runs, run, piece);
      FontId id = text_system_->resolve_font(run.font);
      if (!new_decoration && !font_runs.empty() && font_runs.back().font_id == id) {
        font_runs.back().len += piece;
      } else {
        font_runs.push_back({piece, id});
      }
      left -= piece;
      run_left -= piece;
    }
    std::optional<size_t> max_lines;
    // The clamp is shared by all lines: with 5 allowed and 2 wraps so far, 3 remain. The
    // comparison keeps the unsigned subtraction from going below zero. Only wraps are counted, not
    // line feeds, so the result can still hold more visual lines than the clamp.
    if (line_clamp) max_lines = *line_clamp > boundaries_so_far ? *line_clamp - boundaries_so_far : 0;
    line.layout = line_layout_cache_.layout_wrapped_line(line.text, font_size, font_runs, wrap_width, max_lines);
    boundaries_so_far += line.layout->wrap_boundaries.size();
    if (line_feed == std::string_view::npos) break;
    // The line feed takes one byte of the run it falls in.
    if (next_run()) --run_left;
    start = line_feed + 1;
  }
  give_back(std::move(font_runs));
  return lines;
}

}  // namespace brix
