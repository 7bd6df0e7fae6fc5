#include "framework/svg_renderer/svg_font_state.h"

#include "base/log.h"
#include "framework/assets/asset_source.h"
#include "host/svg/svg_fonts.h"

namespace brix {
namespace {

constexpr const char* kAssetFonts[] = {"fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf", "fonts/lilex/Lilex-Regular.ttf"};

// Each generic family is drawn with the usual desktop face when it is installed, else with
// the bundled Lilex (monospace) or IBM Plex Sans (the others).
host::SvgFontDatabase::Settings default_generic_families(const host::SvgFontDatabase& database) {
  struct Generic {
    const char* name;
    const char* usual;
    const char* bundled;
  };
  const Generic generics[] = {{"sans-serif", "Arial", "IBM Plex Sans"},
                              {"serif", "Times New Roman", "IBM Plex Sans"},
                              {"monospace", "Courier New", "Lilex"},
                              {"cursive", "Comic Sans MS", "IBM Plex Sans"},
                              {"fantasy", "Impact", "IBM Plex Sans"}};
  host::SvgFontDatabase::Settings settings;
  for (const Generic& g : generics) {
    settings.generic_families.emplace_back(g.name, database.has_family(g.usual) ? g.usual : g.bundled);
  }
  // Emoji and symbols the text's face lacks are looked for in these first.
  settings.fallback_families = {"Segoe UI Emoji", "Segoe UI Symbol"};
  return settings;
}

}  // namespace

void load_asset_fonts(AssetSource& assets, host::SvgFontDatabase& database) {
  for (const char* path : kAssetFonts) {
    auto loaded = assets.load(path);
    if (!loaded.ok()) {
      LOG_WARN("brix::svg_renderer", "Failed to load bundled font {}: {}", path, loaded.error().to_string());
    } else if (!loaded.value()) {
      LOG_WARN("brix::svg_renderer", "Bundled font not found: {}", path);
    } else if (auto added = database.add_memory_font(*loaded.value()); !added.ok()) {
      LOG_WARN("brix::svg_renderer", "Failed to load bundled font {}: {}", path, added.error().to_string());
    }
  }
}

SvgFontState::SvgFontState() = default;
SvgFontState::~SvgFontState() = default;

void SvgFontState::use_on_this_thread(AssetSource& assets) {
  std::call_once(initialised, [&] {
    std::unique_ptr<host::SvgFontDatabase> fonts = host::SvgFontDatabase::from_system();
    load_asset_fonts(assets, *fonts);
    if (auto applied = fonts->apply(default_generic_families(*fonts)); !applied.ok()) {
      LOG_WARN("brix::svg_renderer", "{}; SVG text uses the system's font settings", applied.error().to_string());
    }
    database = std::move(fonts);
  });
  database->use_on_this_thread();
}

}  // namespace brix
