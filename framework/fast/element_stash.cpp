/*
 * Parks built view elements in the window's retained stash under their ids and hands them back to
 * a later build. Taking one also claims its layout keys again, marks its element states as
 * accessed and merges its reads into the current scope. The entry is erased from the stash, so it
 * can be taken only once.
 */
#include "framework/fast/element_stash.h"

#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix {

// Defined out of line, so that code destroying a holder does not need the complete type.
void StashedViewDelete::operator()(StashedView* view) const { delete view; }
void StashedPrepaintDelete::operator()(StashedPrepaint* view) const { delete view; }

namespace splice {

void insert_stashed(Window& window, std::vector<SpliceEntry>& entries) {
  auto& stash = window.retained().stash;
  for (SpliceEntry& entry : entries) {
    StashedViewElement stashed{std::unique_ptr<StashedView, StashedViewDelete>(new StashedView{
                                   std::move(entry.view), std::exchange(entry.layout, view_layout::Taken{})}),
                               std::move(entry.layout_keys), std::move(entry.state_keys), std::move(entry.reads),
                               entry.root};
    stash.insert_or_assign(entry.id, std::move(stashed));
  }
  // The entries' contents have been moved out, so none of them may be used again.
  entries.clear();
}

void stash_element(Window& window, SplicedNodeState spliced) { insert_stashed(window, spliced.entries); }

std::optional<std::pair<view_layout::Stashed, LayoutId>> take_stashed(Window& window, const GlobalElementId& id,
                                                                      App& app) {
  auto& stash = window.retained().stash;
  if (stash.empty()) return std::nullopt;
  auto found = stash.find(id);
  if (found == stash.end()) return std::nullopt;
  // Moved out before the erase, which destroys the map's entry.
  StashedViewElement stashed = std::move(found->second);
  stash.erase(found);
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  engine->reclaim(stashed.layout_keys);
  std::vector<ElementStateKey>& accessed = window.next_frame().element_states.accessed;
  // Appended to the next frame's list, beside the keys already accessed there.
  accessed.insert(accessed.end(), stashed.state_keys.begin(), stashed.state_keys.end());
  dependency_scope::merge_into_current(app, stashed.reads);
  return std::pair{view_layout::Stashed{std::move(stashed.element)}, stashed.root};
}

}  // namespace splice
}  // namespace brix
