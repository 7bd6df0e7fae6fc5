#include "framework/window/scroll_change_notes.h"

#include <functional>

namespace brix {

size_t ScrollChangeRecords::ScrollSourceHash::operator()(const ScrollSource& source) const {
  if (const auto* handle = std::get_if<std::shared_ptr<const void>>(&source)) {
    return std::hash<const void*>()(handle->get());
  }
  return std::get<GlobalElementId>(source).hash;
}

void note_scroll_change(ScrollChangeRecords& records, const InvalidationNote& note, uint64_t frame) {
  if (!note.element) return;
  ++records.view_scroll_counters[note.view];
  records.scrolled_elements.insert_or_assign(note.element->hash, *note.element);
  records.scroll_sources.insert(note.scroll_source);
  if (!records.invalidated_elements.contains(*note.element)) records.invalidation_list.push_back({note, frame});
}

}  // namespace brix
