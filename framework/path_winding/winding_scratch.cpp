#include "framework/path_winding/winding_scratch.h"

namespace brix {

void WindingScratch::clear() {
  scaled.clear();
  spans.clear();
  counts.clear();
  backdrops.clear();
  refs.clear();
  runs.clear();
  previous_runs.clear();
}

base::BorrowCell<WindingScratch>& winding_scratch() {
  thread_local base::BorrowCell<WindingScratch> cell;
  return cell;
}

}  // namespace brix
