#pragma once

#include "src/core/store/state.h"

namespace kivora::store {

// The clean-up of a state just loaded, before it is shared. Drops what an older program
// version stored without content: a bundle with no language and no sources, and channel
// documents with no uuid and no items; when it drops either, it forgets every entity tag
// too, so that the next refresh fetches everything again. It also forgets downloaded files
// whose stored names would lead outside the image cache folder.
void retain_after_load(State& state);

}  // namespace kivora::store
