#pragma once

#include <memory>
#include <mutex>

namespace host {
class SvgFontDatabase;
}

namespace brix {

class AssetSource;

// The fonts SVG text is drawn with, set up once per renderer on the first document with text.
struct SvgFontState {
  SvgFontState();
  ~SvgFontState();

  std::once_flag initialised;
  std::unique_ptr<host::SvgFontDatabase> database;

  // Sets the database up (once) and makes this thread's SVG text use it.
  void use_on_this_thread(AssetSource& assets);
};

// Adds the two bundled fonts from the assets, warning about any that cannot be had.
void load_asset_fonts(AssetSource& assets, host::SvgFontDatabase& database);

}  // namespace brix
