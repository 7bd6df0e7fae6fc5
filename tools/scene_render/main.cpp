// scene_render DESCRIPTION.json OUTPUT.png: draws the described scene headless through the
// window renderer and writes the picture.
#include <cstdio>

#include "tools/scene_render/scene_render.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scene_render DESCRIPTION.json OUTPUT.png\n");
    return 2;
  }
  base::Result<scene_render::Picture> picture = scene_render::render_scene_file(argv[1]);
  if (picture.ok()) {
    base::Result<void> written = scene_render::write_png(argv[2], picture.value());
    if (written.ok()) return 0;
    std::fprintf(stderr, "scene_render: %s\n", written.error().to_string().c_str());
    return 1;
  }
  std::fprintf(stderr, "scene_render: %s\n", picture.error().to_string().c_str());
  return 1;
}
