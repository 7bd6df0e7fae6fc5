#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/pass_key.h"
#include "base/result.h"

namespace host {

// The fonts SVG text is drawn with: a copy of the system's fontconfig database to which fonts
// held in memory can be added, with chosen faces for the generic families and families to try
// right after the text's own face for characters it lacks.
class SvgFontDatabase {
  struct Config;

 public:
  struct Settings {
    // Generic family ("sans-serif", "serif", …) → the family to draw it with.
    std::vector<std::pair<std::string, std::string>> generic_families;
    std::vector<std::string> fallback_families;
  };

  // The system's fonts, read once per process and copied.
  static std::unique_ptr<SvgFontDatabase> from_system();
  SvgFontDatabase(base::PassKey<SvgFontDatabase>, std::unique_ptr<Config> config);
  ~SvgFontDatabase();

  // Adds the faces of a font file held in memory; bytes that hold no face add nothing.
  base::Result<void> add_memory_font(std::span<const uint8_t> bytes);
  // Whether a face of the family is known (its exact name, no substitutes).
  bool has_family(std::string_view family) const;
  // Builds the database SVG text is drawn with, with these rules before the system's own.
  // Called once, after the memory fonts are added.
  base::Result<void> apply(const Settings& settings);
  // SVG text drawn on this thread from now on uses the database; nothing before apply().
  void use_on_this_thread() const;

 private:
  std::unique_ptr<Config> config_;
};

}  // namespace host
