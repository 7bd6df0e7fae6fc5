#include "framework/text_system/line_breaks.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "base/panic.h"

namespace brix {

namespace {

// Building a break iterator loads its rules: each thread builds one and keeps it.
icu::BreakIterator& line_break_iterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createLineInstance(icu::Locale("en@lb=strict"), status));
    if (U_FAILURE(status) || !made) base::fatal("the line-break rules could not be loaded");
    return made;
  }();
  return *iterator;
}

}  // namespace

void find_line_break_opportunities(std::string_view text, std::vector<size_t>& out) {
  out.clear();
  if (text.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) base::fatal("a text could not be opened for line breaking");
  icu::BreakIterator& iterator = line_break_iterator();
  iterator.setText(utext, status);
  if (U_FAILURE(status)) base::fatal("a text could not be opened for line breaking");
  for (int32_t offset = iterator.next(); offset != icu::BreakIterator::DONE; offset = iterator.next()) {
    out.push_back(static_cast<size_t>(offset));
  }
  // The iterator keeps its own shallow copy of the UText; it is not used again before the next text.
  utext_close(utext);
}

}  // namespace brix
