#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "framework/app/entity_id.h"
#include "framework/window/global_element_id.h"

namespace brix {

// Where a scrolled element's offset lives: its shared scroll-handle state (kept alive, and
// compared by identity), or the element itself when it has no handle.
using ScrollSource = std::variant<std::shared_ptr<const void>, GlobalElementId>;

// What a scroll listener captured when it was registered, to tell the window later which
// view and which retained content a scroll touched.
struct InvalidationNote {
  std::optional<GlobalElementId> element;  // none: nothing to note
  EntityId view;                           // the view rendering when the listener was registered
  ScrollSource scroll_source;
};

// The window's records of the scrolls since they were last consumed, read by the next frame
// to render and repaint exactly what the scrolls touched.
struct ScrollChangeRecords {
  struct EntityIdHash {
    size_t operator()(EntityId id) const { return (uint64_t{id.index} << 32) | id.version; }
  };
  struct ScrollSourceHash {
    size_t operator()(const ScrollSource& source) const;
  };
  struct GlobalIdHash {
    size_t operator()(const GlobalElementId& id) const { return id.hash; }
  };
  struct FiledNote {
    InvalidationNote note;
    uint64_t frame = 0;
  };

  std::unordered_map<EntityId, uint64_t, EntityIdHash> view_scroll_counters;
  std::unordered_map<uint64_t, GlobalElementId> scrolled_elements;  // by the element's id hash
  std::unordered_set<ScrollSource, ScrollSourceHash> scroll_sources;
  std::unordered_set<GlobalElementId, GlobalIdHash> invalidated_elements;
  std::vector<FiledNote> invalidation_list;
};

// Files a scroll of the note's element in frame `frame`: counts it for its view, records the
// element and where its offset lives, and files the note for repainting unless its element
// is already invalidated.
void note_scroll_change(ScrollChangeRecords& records, const InvalidationNote& note, uint64_t frame);

}  // namespace brix
