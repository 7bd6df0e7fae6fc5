#pragma once

// The feed sync's filter of image entries down to those it still has to download.

#include <filesystem>
#include <string_view>

#include "src/app/cached_image.h"
#include "src/core/store/state.h"

namespace kivora::ui::state {

// One step of the filter: from `next` on, the first entry whose address (`address_of(entry)`)
// is not empty and has no file in the image cache: State.files records none for it, or no
// regular file (not a folder, not a link) lies at the recorded name. Entries with a cached
// file are passed over; `end` once none is left.
template <class Iterator, class AddressOf>
Iterator image_cache_lookup(Iterator next, Iterator end, AddressOf address_of, const State& state,
                            const std::filesystem::path& cache_dir) {
  for (; next != end; ++next) {
    const std::string_view address = address_of(*next);
    if (address.empty()) continue;
    if (!app::cached_image(state, cache_dir, address)) return next;
  }
  return end;
}

}  // namespace kivora::ui::state
