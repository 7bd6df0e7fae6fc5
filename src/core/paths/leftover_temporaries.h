#pragma once

// A save cut short by a kill leaves its temporary file ("{name}.{n}.tmp", often a whole copy of
// the state) beside the document, and the next run counts its temporary names afresh, so such
// files would pile up for ever. They are removed at start-up, before the first save.

#include <cstddef>

#include "src/core/paths/paths.h"

namespace kivora::paths {

// Removes the temporary files of the program's own documents (config.json, registry and
// state.json, and their ".invalid" copies) from the two data folders, not below them: only
// names the atomic writer makes, "{document}.{digits}.tmp", and never a folder. Call it only
// while holding the single-instance lock, so that no other run is saving. Returns how many
// files went.
size_t remove_leftover_temporaries(const AppFolders& folders);

}  // namespace kivora::paths
