/*
 * Brings the App's display table up to date with the platform and reports the differences.
 * refresh_displays() builds a new table, compares it with the stored one and stores it before
 * telling anyone. Windows hear of changes to their own display first, then the display observers
 * get the whole list of changes.
 */
#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix {

namespace {

using DisplayTable = std::vector<std::pair<DisplayId, DisplayEntry>>;

// Returns null for an unknown id; otherwise the pointer leads into the table and is good only
// while the table is left unmodified.
const DisplayEntry* find(const DisplayTable& table, DisplayId id) {
  auto found = std::find_if(table.begin(), table.end(), [id](const auto& entry) { return entry.first == id; });
  return found == table.end() ? nullptr : &found->second;
}

// Displays in the platform's order; a later display with an id already seen replaces the
// earlier one's entry.
DisplayTable build_table(const std::vector<std::shared_ptr<PlatformDisplay>>& displays) {
  DisplayTable table;
  table.reserve(displays.size());
  for (const std::shared_ptr<PlatformDisplay>& display : displays) {
    DisplayEntry entry{display->bounds(), display->refresh_interval()};
    auto same = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == display->id(); });
    if (same != table.end()) {
      // The replaced entry keeps its first position: ids 1, 2, 1 give a table of 1, 2 in which 1
      // has the third display's values.
      same->second = entry;
    } else {
      table.emplace_back(display->id(), entry);
    }
  }
  return table;
}

// Removals come first in the old order, then additions and changes in the new order. With 1, 2
// before and 2, 3 after, where 2 has new bounds, the result is Removed 1, Changed 2, Added 3.
std::vector<DisplayChange> compare(const DisplayTable& before, const DisplayTable& after) {
  std::vector<DisplayChange> changes;
  for (const auto& [id, entry] : before) {
    if (!find(after, id)) changes.push_back(DisplayChange{DisplayChange::Removed, 0, id});
  }
  for (const auto& [id, entry] : after) {
    const DisplayEntry* old = find(before, id);
    if (!old) {
      changes.push_back(DisplayChange{DisplayChange::Added, 0, id});
      continue;
    }
    // Collects one bit for each differing property, so a display with new bounds and a new
    // interval yields a single change, and an identical one yields none.
    uint8_t parts = 0;
    if (!(old->bounds == entry.bounds)) parts |= DisplayChange::kBounds;
    if (old->refresh_interval != entry.refresh_interval) parts |= DisplayChange::kRefreshInterval;
    if (parts != 0) changes.push_back(DisplayChange{DisplayChange::Changed, parts, id});
  }
  return changes;
}

}  // namespace

void App::refresh_displays() {
  DisplayTable table = build_table(platform_->displays());
  std::vector<DisplayChange> changes = compare(displays_, table);
  // Stored before the callbacks run, so that code they reach finds the new table and a nested
  // refresh compares against it.
  displays_ = std::move(table);

  // Windows hear only of the displays that changed; displays that came or went reach the
  // display observers alone.
  for (const DisplayChange& change : changes) {
    if (change.kind != DisplayChange::Changed) continue;
    // Asked for again with each change, since callbacks for an earlier one may have opened or
    // closed windows.
    for (WindowId id : window_ids()) {
      base::Result<void> told = update_window(id, [&change](AnyView, Window& window, App& app) {
        if (window.display() == change.display) window.notify_display_observers(app);
      });
      if (!told) {
        // A window that cannot be updated is logged and passed over; the remaining windows and the
        // display observers are still told.
        LOG_ERROR(
            "brix::app", "{}",
            std::move(told).error().context(fmt::format("notifying display observers for window {}", id)).to_string());
      }
    }
  }
  for (const DisplayChange& change : changes) notify_all(display_observers_, change, *this);
}

}  // namespace brix
