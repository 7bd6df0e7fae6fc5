#include "host/svg/svg_fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

#include <fmt/format.h>

#include "base/xml_escape.h"

namespace host {
namespace {

// The fonts installed on the system, read once per process.
FcConfig* system_config() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

// Rules that run before the system's: a family list without a generic family gets
// "sans-serif", each generic family gets its chosen face in front of it, and the fallback
// families go right after the first family asked for.
std::string rules_xml(const SvgFontDatabase::Settings& settings) {
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n<match target=\"pattern\">\n";
  for (const char* generic : {"sans-serif", "serif", "monospace", "cursive", "fantasy"}) {
    xml += fmt::format("<test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>{}</string></test>\n", generic);
  }
  xml += "<edit name=\"family\" mode=\"append_last\"><string>sans-serif</string></edit>\n</match>\n";
  for (const auto& [generic, family] : settings.generic_families) {
    xml += fmt::format(
        "<match target=\"pattern\"><test name=\"family\"><string>{}</string></test>"
        "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>{}</string></edit></match>\n",
        base::escape_xml(generic), base::escape_xml(family));
  }
  if (!settings.fallback_families.empty()) {
    xml +=
        "<match target=\"pattern\"><test qual=\"first\" name=\"family\" compare=\"not_eq\"><string></string></test>"
        "<edit name=\"family\" mode=\"append\" binding=\"strong\">";
    for (const std::string& family : settings.fallback_families)
      xml += "<string>" + base::escape_xml(family) + "</string>";
    xml += "</edit></match>\n";
  }
  xml += "</fontconfig>\n";
  return xml;
}

}  // namespace

struct SvgFontDatabase::Config {
  std::vector<int> memory_fonts;  // open memory files, named /proc/self/fd/N to fontconfig
  FcFontSet* memory_faces = FcFontSetCreate();
  FcConfig* drawn = nullptr;  // the database text is drawn with, once built

  ~Config() {
    if (drawn) FcConfigDestroy(drawn);
    FcFontSetDestroy(memory_faces);
    for (int fd : memory_fonts) close(fd);
  }
};

SvgFontDatabase::SvgFontDatabase(base::PassKey<SvgFontDatabase>, std::unique_ptr<Config> config)
    : config_(std::move(config)) {}
SvgFontDatabase::~SvgFontDatabase() = default;

std::unique_ptr<SvgFontDatabase> SvgFontDatabase::from_system() {
  system_config();
  return std::make_unique<SvgFontDatabase>(base::PassKey<SvgFontDatabase>(), std::make_unique<Config>());
}

base::Result<void> SvgFontDatabase::add_memory_font(std::span<const uint8_t> bytes) {
  int fd = memfd_create("kivora-font", MFD_CLOEXEC);
  if (fd < 0) return base::Error::from_errno(errno).context("Creating a memory file for a font");
  config_->memory_fonts.push_back(fd);
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) return base::Error::from_errno(errno).context("Writing a font to memory");
    written += static_cast<size_t>(n);
  }
  std::string path = fmt::format("/proc/self/fd/{}", fd);
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), -1, nullptr, nullptr, config_->memory_faces);
  return {};
}

bool SvgFontDatabase::has_family(std::string_view family) const {
  std::string name(family);
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.c_str(), nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(system_config(), pattern, objects);
  bool known = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  for (int i = 0; !known && i < config_->memory_faces->nfont; ++i) {
    FcChar8* face_family = nullptr;
    for (int n = 0; FcPatternGetString(config_->memory_faces->fonts[i], FC_FAMILY, n, &face_family) == FcResultMatch;
         ++n) {
      if (name == reinterpret_cast<const char*>(face_family)) known = true;
    }
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return known;
}

base::Result<void> SvgFontDatabase::apply(const Settings& settings) {
  FcConfig* config = FcConfigCreate();
  std::string rules = rules_xml(settings);
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) ||
      !FcConfigParseAndLoad(config, nullptr, FcTrue) || !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return base::Error("The font configuration for SVG text could not be built");
  }
  for (int fd : config_->memory_fonts) {
    std::string path = fmt::format("/proc/self/fd/{}", fd);
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
  }
  config_->drawn = config;
  return {};
}

void SvgFontDatabase::use_on_this_thread() const {
  if (!config_->drawn) return;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (!PANGO_IS_FC_FONT_MAP(map)) return;
  auto* fc_map = PANGO_FC_FONT_MAP(map);
  if (pango_fc_font_map_get_config(fc_map) != config_->drawn) pango_fc_font_map_set_config(fc_map, config_->drawn);
}

}  // namespace host
