#pragma once

namespace brix_windows {

// The renderer's cache of GPU resources for painted layer tiles. Clearing releases every
// resource it holds and empties it, keeping it usable; clearing an empty cache does nothing.
// The renderer clears it when it recreates its devices, resizes its swap chain or renders
// planned tiles; the window procedure when the window's DPI changes.
class TileCache {
 public:
  virtual ~TileCache() = default;
  virtual void clear() = 0;
};

}  // namespace brix_windows
