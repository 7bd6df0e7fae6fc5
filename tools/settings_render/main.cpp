// settings_render FOLDER: writes the settings window's reference pictures (every page, light
// and dark, scale 1 and 2, the three languages) as <name>.png into the folder.
#include <cstdio>
#include <string>

#include "tools/settings_render/settings_picture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: settings_render FOLDER\n");
    return 2;
  }
  for (const settings_render::PictureSpec& spec : settings_render::all_specs()) {
    std::string path = std::string(argv[1]) + "/" + spec.name() + ".png";
    base::Result<scene_render::Picture> picture = settings_render::render_settings(spec);
    base::Result<void> written =
        picture.ok() ? scene_render::write_png(path, picture.value()) : base::Result<void>(picture.error());
    if (!written.ok()) {
      std::fprintf(stderr, "settings_render: %s: %s\n", path.c_str(), written.error().to_string().c_str());
      return 1;
    }
  }
  return 0;
}
