#include "framework/app/read_cells.h"

#include <fmt/format.h>

#include "base/fx_hash.h"
#include "base/panic.h"

namespace brix {

VersionCellRef make_version_cell() {
  static uint64_t next_id = 0;
  return std::make_shared<VersionCell>(VersionCell{++next_id, 0});
}

CellReadLog& CellReadLog::current() {
  thread_local CellReadLog log;
  return log;
}

void CellReadLog::record(const VersionCellRef& cell, uint8_t kind) {
  if (depth_ == 0) return;
  entries_.push_back({cell, cell->version, kind});
}

size_t CellReadLog::open() {
  ++depth_;
  return entries_.size();
}

std::pair<size_t, size_t> CellReadLog::append(const CellReads& reads) {
  size_t before = entries_.size();
  if (depth_ > 0 && reads) entries_.insert(entries_.end(), reads->begin(), reads->end());
  return {before, entries_.size()};
}

void CellReadLog::close() {
  bool outermost = depth_ <= 1;
  if (depth_ > 0) --depth_;
  if (!outermost) return;
  entries_.clear();
  ++epoch_;
}

CellReads dedupe_cell_reads(std::span<const CellRead> reads) {
  auto kept = std::make_shared<std::vector<CellRead>>();
  if (reads.empty()) return kept;
  base::FxHashMap<uint64_t, size_t> first;
  for (const CellRead& read : reads) {
    auto [found, inserted] = first.try_emplace(read.cell->id, kept->size());
    if (inserted) {
      kept->push_back(read);
    } else if (CellRead& earlier = (*kept)[found->second]; earlier.kind != read.kind) {
      earlier.kind = CellRead::kAnyPart;
    }
  }
  return kept;
}

static void check_range(const CellReadLog& log, LogRange range) {
  if (range.start > range.end || range.end > log.size()) {
    base::fatal(fmt::format("range end index {} out of range for slice of length {}", range.end, log.size()));
  }
}

CollectedCellReads collect_cell_reads(const CellReadLog& log, LogRange range, std::span<const LogRange> children) {
  if (range.start >= range.end) {
    return {std::make_shared<std::vector<CellRead>>(), std::make_shared<std::vector<CellRead>>()};
  }
  check_range(log, range);
  std::span<const CellRead> entries(log.entries());
  CellReads all = dedupe_cell_reads(entries.subspan(range.start, range.end - range.start));
  std::vector<CellRead> own;
  uint64_t cursor = range.start;
  for (const LogRange& child : children) {
    if (cursor < child.start) {
      check_range(log, {cursor, child.start});
      own.insert(own.end(), entries.begin() + static_cast<ptrdiff_t>(cursor),
                 entries.begin() + static_cast<ptrdiff_t>(child.start));
    }
    cursor = std::max(cursor, child.end);
  }
  if (cursor < range.end) {
    own.insert(own.end(), entries.begin() + static_cast<ptrdiff_t>(cursor),
               entries.begin() + static_cast<ptrdiff_t>(range.end));
  }
  return {std::move(all), dedupe_cell_reads(own)};
}

}  // namespace brix
