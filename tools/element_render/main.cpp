// element_render DESCRIPTION.json OUTPUT.png: draws the described element tree headless
// through the framework and the window renderer, and writes the picture.
#include <cstdio>

#include "tools/element_render/element_render.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: element_render DESCRIPTION.json OUTPUT.png\n");
    return 2;
  }
  base::Result<scene_render::Picture> picture = element_render::render_elements_file(argv[1]);
  if (!picture.ok()) {
    std::fprintf(stderr, "element_render: %s\n", picture.error().to_string().c_str());
    return 1;
  }
  base::Result<void> written = scene_render::write_png(argv[2], picture.value());
  if (written.ok()) return 0;
  std::fprintf(stderr, "element_render: %s\n", written.error().to_string().c_str());
  return 1;
}
