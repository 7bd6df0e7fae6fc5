#include "host/shell/image_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/fresh_process.h"
#include "host/shell/wallpaper_image.h"
#include "host/shell/wallpaper_testing.h"

namespace host::shell {
namespace {

bool module_mapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

// libvips starts once per process: the test starts it in a fresh process of its own, after the
// setting, whatever an earlier test decoded.
TEST(ImageLibraryTest, StartsWithoutModulesAndLoadsTheHeifLoaderForAnIsoMediaFile) {
  testing::expect_in_fresh_process([]() -> std::string {
    keep_image_modules_on_demand();
    if (!start_image_library().ok()) return "the image library did not start";
    if (module_mapped("vips-modules")) return "a loader module at start";

    // Not an ISO media file: nothing is loaded.
    load_image_module_for("\x89PNG\r\n\x1a\n\0\0\0\0");
    if (module_mapped("vips-heif")) return "the heif loader for a PNG";

    load_image_module_for(
        std::string_view("\0\0\0\x1c"
                         "ftypavif",
                         12));
    if (!module_mapped("vips-heif")) return "no heif loader for an AVIF file";
    if (module_mapped("vips-magick")) return "the magick loader for an AVIF file";

    // The loader reads AVIF through the public decoder, as a wallpaper is read.
    base::testing::TempDir dir;
    testing::save_picture(testing::make_picture(64, 48,
                                                [](uint32_t x, uint32_t) {
                                                  return testing::Rgb{uint8_t(x * 4), 90, 40};
                                                }),
                          dir / "picture.avif");
    auto file = open_image_file((dir / "picture.avif").string());
    if (!file.ok()) return "the AVIF file does not open";
    auto decoded = decode_image(*file, PixelAccess::single_pass);
    if (!decoded.ok()) return decoded.error().to_string();
    if (decoded->size != PixelSize{64, 48}) return "the AVIF picture has the wrong size";
    return "";
  });
}

}  // namespace
}  // namespace host::shell
