#pragma once

// The custom-subscription form of the Custom page. Its state lives in the shared context, not
// in the view, so that the view data shows it and the create command reads it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fx_hash.h"

namespace kivora::app {

struct AppShared;

struct CustomForm {
  std::optional<int64_t> designer;  // the chosen catalogue designer's id
  std::string aspect;               // one of the designer's aspect ratios
  std::string resolution;           // one of those offered for the designer and ratio
  std::string message;              // the last failure of a custom-subscription request
  base::FxHashSet<int64_t> selected;  // the ticked news sources
  bool busy = false;                // a request or a reload runs: new requests are refused
  uint32_t reloads = 0;             // account data loads still running; the last one clears busy
};

// The ticked source ids, in no particular order.
std::vector<int64_t> selected_source_ids(const base::FxHashSet<int64_t>& selected);

// The page's select controls, with the chosen row's position (negative: no row, and nothing
// happens). Each republishes the view data.
// A designer of the eligible ones (not locked, with capabilities): chosen, the ticked sources
// emptied; the aspect ratio and resolution stay until the view data corrects them.
void choose_custom_designer(const std::shared_ptr<AppShared>& shared, int32_t position);
// An aspect ratio of the chosen designer, or of the first eligible one when none is chosen.
void choose_custom_aspect(const std::shared_ptr<AppShared>& shared, int32_t position);
// A resolution offered for that designer and the chosen aspect ratio.
void choose_custom_resolution(const std::shared_ptr<AppShared>& shared, int32_t position);
// Ticks the source, or unticks it when ticked.
void toggle_custom_source(const std::shared_ptr<AppShared>& shared, int64_t source_id);

}  // namespace kivora::app
