// kit_gallery --sheets FOLDER: writes every kit control in each state, light and dark, at
// scale 1 and 2, as gallery_<mode>_<scale>x.png into the folder.
// kit_gallery: opens the gallery as a window on the X display, to try the controls by hand.
#include <cstdio>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "tools/kit_gallery/gallery_sheet.h"
#include "tools/kit_gallery/gallery_window.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--sheets") {
    for (brix_kit::ThemeMode mode : {brix_kit::ThemeMode::Light, brix_kit::ThemeMode::Dark}) {
      for (float scale : {1.0f, 2.0f}) {
        base::Result<scene_render::Picture> sheet = kit_gallery::render_sheet(mode, scale);
        std::string path =
            fmt::format("{}/gallery_{}_{}x.png", argv[2], mode == brix_kit::ThemeMode::Dark ? "dark" : "light", scale);
        base::Result<void> written =
            sheet.ok() ? scene_render::write_png(path, sheet.value()) : base::Result<void>(sheet.error());
        if (!written.ok()) {
          std::fprintf(stderr, "kit_gallery: %s: %s\n", path.c_str(), written.error().to_string().c_str());
          return 1;
        }
      }
    }
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: kit_gallery [--sheets FOLDER]\n");
    return 2;
  }
  base::Result<void> ran = kit_gallery::run_gallery_window();
  if (ran.ok()) return 0;
  std::fprintf(stderr, "kit_gallery: %s\n", ran.error().to_string().c_str());
  return 1;
}
