#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brix {

// A shared state's version: bumped whenever the state changes, so that what was built from
// the state can tell later whether it still holds. Its id is unique in the process, so that
// a new cell never stands for an old one that lived at the same address.
struct VersionCell {
  uint64_t id = 0;
  uint64_t version = 0;
};
using VersionCellRef = std::shared_ptr<VersionCell>;
VersionCellRef make_version_cell();

// A read of a version cell: the cell (kept alive) and the version it held.
struct VersionRead {
  VersionCellRef cell;
  uint64_t version = 0;
};

// A read of a shared state's cell, with which part of the state was read.
struct CellRead {
  static constexpr uint8_t kAnyPart = 255;
  VersionCellRef cell;
  uint64_t version = 0;
  uint8_t kind = kAnyPart;
};
using CellReads = std::shared_ptr<const std::vector<CellRead>>;

// The reads of shared cells made while a dependency scope is open on this thread. Scopes
// note its length when they open and collect their part when they close.
class CellReadLog {
 public:
  // The main thread's log.
  static CellReadLog& current();

  // Logs the read while a scope is open.
  void record(const VersionCellRef& cell, uint8_t kind = CellRead::kAnyPart);
  // A scope opens: answers the log's length.
  size_t open();
  // Logs again reads a stored record made, while a scope is open; answers the log's length
  // before and after.
  std::pair<size_t, size_t> append(const CellReads& reads);
  // The innermost scope closes; the outermost empties the log and starts a new epoch.
  void close();

  size_t size() const { return entries_.size(); }
  uint64_t depth() const { return depth_; }
  uint64_t epoch() const { return epoch_; }
  const std::vector<CellRead>& entries() const { return entries_; }

 private:
  std::vector<CellRead> entries_;
  uint64_t depth_ = 0;
  uint64_t epoch_ = 0;
};

// [start, end) positions of one log.
struct LogRange {
  uint64_t start = 0;
  uint64_t end = 0;
  friend bool operator==(const LogRange&, const LogRange&) = default;
};

// The reads of a scope's range, each cell once (the first read's version; the kind of
// differing reads of one cell becomes "any part"), and the scope's own reads without those
// of the nested ranges `children` (in log order). An empty range collects two empty lists.
struct CollectedCellReads {
  CellReads all;
  CellReads own;
};
CollectedCellReads collect_cell_reads(const CellReadLog& log, LogRange range, std::span<const LogRange> children);
// Each cell once, in first-read order.
CellReads dedupe_cell_reads(std::span<const CellRead> reads);

}  // namespace brix
