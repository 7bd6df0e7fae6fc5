#pragma once

#include <cstdint>
#include <vector>

#include "framework/scene/scene.h"

// The sorts that put a finished scene's kind vectors in draw order. Sorted records are built
// in the kind's spare vector, which is then swapped with the kind vector; records that a kind's
// last sort put in order again move within the kind vector (paths aside).
namespace brix {

// Sorts shadows, quads, paths, underlines or surfaces by order, stably.
template <class T>
void sort_kind_by_order(std::vector<T>& records, SortScratch& scratch, std::vector<T>& spare);

// Sorts sprites by order, then atlas texture, then tile, then position.
template <class T>
void sort_sprites_by_order(std::vector<T>& records, SortScratch& scratch, std::vector<T>& spare);

// Drops later placements of a native view drawn more than once with another instance.
void dedupe_native_views(Scene& scene);

// Appends the records at `positions`, in that order, to `destination`.
template <class T>
void gather_primitives(const std::vector<uint32_t>& positions, const std::vector<T>& source,
                       std::vector<T>& destination);

}  // namespace brix
