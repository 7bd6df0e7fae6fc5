#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/scene/scene.h"

namespace brix {
class PlatformAtlas;
}

// A small JSON description of a scene and the scene it describes. The document:
//   {"width": W, "height": H, "transparent": false, "items": [ITEM, ...]}
// ITEM is one object with one key:
//   {"quad": {"bounds": [x, y, w, h], "color": "#rrggbb[aa]", "radius": r | [tl, tr, br, bl],
//             "border": w | [top, right, bottom, left], "border_color": C, "dashed": false,
//             "gradient": {"angle": degrees, "from": C, "to": C}}}
//   {"shadow": {"bounds": B, "color": C, "radius": R, "blur": b}}
//   {"underline": {"bounds": B, "color": C, "thickness": t, "wavy": false}}
//   {"glyph": {"bounds": B, "png": "file.png", "color": C}}       a monochrome sprite: the
//                                                                   file's alpha is the mask
//   {"image": {"bounds": B, "png": "file.png", "opacity": 1, "radius": R, "grayscale": false}}
//   {"path": {"circle": [cx, cy, r]} or {"polygon": [[x, y], ...]}, "color": C,
//             "even_odd": false}
//   {"clip": {"bounds": B, "radius": R, "items": [ITEM, ...]}}    rounded clip around items
// PNG files are found beside the description.
namespace scene_render {

struct SceneDescription {
  uint32_t width = 0;
  uint32_t height = 0;
  bool transparent = false;
};

// Reads the description's size and flags.
base::Result<SceneDescription> read_description(std::string_view json);
// Inserts the items into the scene (sprites' pixels go into the atlas) and finishes it.
base::Result<void> build_scene(std::string_view json, const std::string& folder, brix::PlatformAtlas& atlas,
                               brix::Scene& scene);

}  // namespace scene_render
