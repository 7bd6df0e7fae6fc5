// widget_render FOLDER: writes the desktop widget in each of its states and languages, light
// and dark, at scale 1 and 2, as widget_<mode>_<scale>x.png into the folder.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "tools/widget_render/widget_sheet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: widget_render FOLDER\n");
    return 2;
  }
  for (bool dark : {false, true}) {
    for (float scale : {1.0f, 2.0f}) {
      base::Result<scene_render::Picture> sheet = widget_render::render_widget_sheet(dark, scale);
      std::string path = fmt::format("{}/widget_{}_{}x.png", argv[1], dark ? "dark" : "light", scale);
      base::Result<void> written =
          sheet.ok() ? scene_render::write_png(path, sheet.value()) : base::Result<void>(sheet.error());
      if (!written.ok()) {
        std::fprintf(stderr, "widget_render: %s: %s\n", path.c_str(), written.error().to_string().c_str());
        return 1;
      }
    }
  }
  return 0;
}
