/*
 * Turns fontconfig's view of fonts into Entry records and answers lookups from them. System
 * entries are read at construction and again when refresh_system finds a change; added ones are
 * rebuilt from the stored bytes through FreeType. A lookup ranks or walks the entries, and
 * face_for then makes or reuses the Face, mapping a system file only at that point. The const
 * lookups fill mutable caches, so they too need the caller's serialisation. Cached fallback orders
 * point into system_, so the two must be replaced together.
 */
#include "host/text/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
// After fontconfig.h, whose types it uses.
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "host/text/font_bytes.h"

namespace host::text {

// Owns its fontconfig sets through raw pointers but has no destructor: a list of entries has to go
// through release() before it is cleared or assigned over, or the sets leak. Moving an entry
// merely copies the pointers, so the moved-from one must not be released.
struct FontLibrary::Entry {
  std::vector<std::pair<std::string, std::string>> families;  // (name, language)
  Face::Description description;
  std::shared_ptr<const FontBytes> bytes;  // added fonts; system fonts map their file on first use
  std::string path;
  int index = 0;  // fontconfig's: the face in its low 16 bits, a named instance above
  FcCharSet* charset = nullptr;
  FcLangSet* languages = nullptr;
  bool color = false;
};

namespace {

// The Windows families the product's theme names, given to installed faces of the same kind.
constexpr const char* kThemeFamilyAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Segoe UI Variable Text</family>
    <prefer><family>Noto Sans</family><family>DejaVu Sans</family></prefer>
  </alias>
  <alias binding="same">
    <family>Microsoft YaHei UI</family>
    <prefer><family>Noto Sans CJK SC</family></prefer>
  </alias>
  <alias binding="same">
    <family>Yu Gothic UI</family>
    <prefer><family>Noto Sans CJK JP</family></prefer>
  </alias>
</fontconfig>
)";

// The first of these names ends the walk in substitutes(): what follows it is generic fallback and
// not a replacement for the family asked for.
constexpr const char* kGenericFamilies[] = {"sans-serif", "serif",   "monospace", "system-ui", "emoji",
                                            "math",       "cursive", "fantasy",   "fangsong",  "ui-sans-serif"};

bool same_name(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many bytes from b as a has. The lambda
  // takes unsigned char since std::tolower is undefined for negative values, which bytes of UTF-8
  // names can be where char is signed.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// fontconfig's width (50 to 200) on the 1-9 scale.
int stretch_of(int fc_width) {
  // The nearest width wins, and on a tie the narrower, since only a strictly smaller distance
  // replaces the best. A width of 110 is 10 from 100 and 3 from 113, giving 6; a width of 81 is 6
  // from both 75 and 87 and stays at 3.
  constexpr int widths[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
  int best = 5;
  int distance = 1000;
  for (int i = 0; i < 9; ++i) {
    if (std::abs(widths[i] - fc_width) < distance) {
      distance = std::abs(widths[i] - fc_width);
      best = i + 1;
    }
  }
  return best;
}

// Copies what the library needs out of a pattern, so that the result outlives it. None for a
// pattern without a family name and for the variable listing of a font. Properties the pattern
// lacks keep the defaults set before each read.
std::optional<FontLibrary::Entry> entry_from(FcPattern* pattern) {
  FontLibrary::Entry entry;
  FcChar8* text = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &text) == FcResultMatch; ++i) {
    FcChar8* lang = nullptr;
    std::string language = FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch
                               ? reinterpret_cast<const char*>(lang)
                               : "en";
    entry.families.emplace_back(reinterpret_cast<const char*>(text), language);
  }
  // Sorting and family_names() call families.front() unchecked, so no entry may come out without a
  // name.
  if (entry.families.empty()) return std::nullopt;
  FcBool variable = FcFalse;
  // A variable font is listed once as itself and once per named instance: the instances serve.
  if (FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) return std::nullopt;
  if (FcPatternGetString(pattern, FC_FILE, 0, &text) == FcResultMatch) entry.path = reinterpret_cast<const char*>(text);
  FcPatternGetInteger(pattern, FC_INDEX, 0, &entry.index);
  double weight = FC_WEIGHT_REGULAR;
  FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight);
  int integer = 0;
  if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &integer) == FcResultMatch) weight = integer;
  // fontconfig has its own weight scale, on which regular is 80 and bold 200; the conversion gives
  // the 400 and 700 that requests use.
  entry.description.weight = static_cast<float>(FcWeightToOpenTypeDouble(weight));
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  entry.description.slant = slant == FC_SLANT_ITALIC    ? Slant::Italic
                            : slant == FC_SLANT_OBLIQUE ? Slant::Oblique
                                                        : Slant::Upright;
  int width = FC_WIDTH_NORMAL;
  FcPatternGetInteger(pattern, FC_WIDTH, 0, &width);
  entry.description.stretch = stretch_of(width);
  entry.description.families = entry.families;
  FcCharSet* charset = nullptr;
  // The pattern keeps its own set; the copy is a separate reference that release() gives back.
  if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch) entry.charset = FcCharSetCopy(charset);
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(pattern, FC_LANG, 0, &languages) == FcResultMatch) entry.languages = FcLangSetCopy(languages);
  FcBool color = FcFalse;
  entry.color = FcPatternGetBool(pattern, FC_COLOR, 0, &color) == FcResultMatch && color;
  return entry;
}

void release(std::vector<FontLibrary::Entry>& entries) {
  for (FontLibrary::Entry& entry : entries) {
    if (entry.charset) FcCharSetDestroy(entry.charset);
    if (entry.languages) FcLangSetDestroy(entry.languages);
  }
  entries.clear();
}

// The font set belongs to the config and is not destroyed here. A font that does not say whether
// it is scalable is kept; one that says it is not must also say it has colour.
std::vector<FontLibrary::Entry> system_entries(FcConfig* config) {
  std::vector<FontLibrary::Entry> entries;
  FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  if (!set) return entries;
  for (int i = 0; i < set->nfont; ++i) {
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) {
      // Bitmap-only fonts serve only as colour faces.
      FcBool color = FcFalse;
      if (FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &color) != FcResultMatch || !color) continue;
    }
    if (std::optional<FontLibrary::Entry> entry = entry_from(set->fonts[i])) entries.push_back(std::move(*entry));
  }
  // A stable order whatever order the cache files list the fonts in.
  std::stable_sort(entries.begin(), entries.end(), [](const FontLibrary::Entry& a, const FontLibrary::Entry& b) {
    // best_match() keeps the first of equally ranked faces, so this order also settles ties. Every
    // entry has at least one family, which makes front() valid.
    return std::tie(a.families.front().first, a.path, a.index) < std::tie(b.families.front().first, b.path, b.index);
  });
  return entries;
}

// Without any_name just the first name listed for each language counts. With the names "Noto Sans"
// and "Noto Sans Light", both tagged "en", a search for "Noto Sans Light" succeeds only when
// any_name is set.
bool names_family(const FontLibrary::Entry& entry, std::string_view family, bool any_name) {
  std::vector<std::string_view> seen_languages;
  for (const auto& [name, language] : entry.families) {
    bool first_of_language = std::find(seen_languages.begin(), seen_languages.end(), language) == seen_languages.end();
    seen_languages.push_back(language);
    if ((any_name || first_of_language) && same_name(name, family)) return true;
  }
  return false;
}

// The order in which faces of one family suit a request: stretch, then slant, then weight,
// as style sheets match fonts.
struct MatchRank {
  // Smaller is better, and a later field matters only when the earlier ones are equal: no
  // closeness in weight makes up for a worse slant or stretch.
  int stretch, slant;
  float weight;
  friend bool operator<(const MatchRank& a, const MatchRank& b) {
    return std::tie(a.stretch, a.slant, a.weight) < std::tie(b.stretch, b.slant, b.weight);
  }
};

MatchRank rank(const Face::Description& face, const FaceRequest& request) {
  MatchRank r{};
  int ds = face.stretch - request.stretch;
  // Narrower first for a normal or narrow request, wider first for a wide one.
  bool prefer_narrower = request.stretch <= 5;
  // The 10 puts the unwanted side behind the wanted one, as two stretches on the 1-9 scale differ
  // by 8 at most. For a request of 5, a face of 3 ranks 2 and a face of 6 ranks 11, so the 3 wins
  // although the 6 is nearer.
  r.stretch = ds == 0 ? 0 : ((ds < 0) == prefer_narrower ? std::abs(ds) : 10 + std::abs(ds));
  auto slant_rank = [&](Slant s) {
    // Italic and oblique stand in for each other before upright does; an upright request takes
    // oblique before italic.
    switch (request.slant) {
      case Slant::Italic:
        return s == Slant::Italic ? 0 : s == Slant::Oblique ? 1 : 2;
      case Slant::Oblique:
        return s == Slant::Oblique ? 0 : s == Slant::Italic ? 1 : 2;
      case Slant::Upright:
        return s == Slant::Upright ? 0 : s == Slant::Oblique ? 1 : 2;
    }
    return 2;
  };
  r.slant = slant_rank(face.slant);
  float w = face.weight, want = request.weight;
  // The steps of 1000 keep the preferred directions apart for weights from 100 to 900. A request
  // for 400 looks up to 500 first, then lighter, then heavier: 500 ranks 100, 300 ranks 1100 and
  // 600 ranks 2200. Below 400 lighter faces come first, above 500 heavier ones: for 600, a 700
  // ranks 100 and a 500 ranks 1100.
  if (w == want) {
    r.weight = 0;
  } else if (want >= 400 && want <= 500) {
    if (w > want && w <= 500)
      r.weight = w - want;
    else if (w < want)
      r.weight = 1000 + (want - w);
    else
      r.weight = 2000 + (w - want);
  } else if (want < 400) {
    r.weight = w < want ? want - w : 1000 + (w - want);
  } else {
    r.weight = w > want ? w - want : 1000 + (want - w);
  }
  return r;
}

// Added fonts have no path to tell them apart, so the address of their bytes does. That address
// cannot come to mean another font, because added_bytes_ never lets go of one. System entries pass
// null here and differ by path and index.
std::string face_key(const FontLibrary::Entry& entry, const void* bytes, Simulations simulations) {
  return fmt::format("{}|{}|{}|{}{}", entry.path, bytes, entry.index, simulations.oblique ? 'o' : '-',
                     simulations.bold ? 'b' : '-');
}

}  // namespace

// Takes over the config, which the destructor destroys; create() is where its loading is checked.
FontLibrary::FontLibrary(void* config) : config_(config) { system_ = system_entries(static_cast<FcConfig*>(config)); }

FontLibrary::~FontLibrary() {
  // The entries' sets are given back by hand, as clearing the vectors alone would not do it.
  release(system_);
  release(added_);
  FcConfigDestroy(static_cast<FcConfig*>(config_));
}

base::Result<std::unique_ptr<FontLibrary>> FontLibrary::create() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return base::Error("fontconfig could not load its configuration");
  // The aliases join the loaded configuration as rules for name substitution; they add no font and
  // rename none. Until the constructor takes the config, each failure path has to destroy it.
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kThemeFamilyAliases), FcTrue)) {
    FcConfigDestroy(config);
    return base::Error("fontconfig refused the theme's family aliases");
  }
  if (!FcConfigGetFonts(config, FcSetSystem)) {
    FcConfigDestroy(config);
    return base::Error("Failed to get system font collection");
  }
  return std::unique_ptr<FontLibrary>(new FontLibrary(config));
}

base::Result<void> FontLibrary::add_font(std::vector<uint8_t> bytes) {
  std::shared_ptr<const FontBytes> font = FontBytes::own(std::move(bytes));
  // Data without a face is turned away before it is stored, so rebuild_added() does not meet it.
  // Accepted fonts stay invisible to lookups until that rebuild.
  if (font->face_count() == 0) return base::Error("the font data holds no face");
  added_bytes_.push_back(std::move(font));
  return {};
}

// Starts from an empty list, so if FreeType cannot start, the added collection stays empty. A face
// FreeType cannot open or fontconfig cannot describe is left out without stopping the others.
void FontLibrary::rebuild_added() {
  release(added_);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  for (const std::shared_ptr<const FontBytes>& bytes : added_bytes_) {
    for (unsigned i = 0; i < bytes->face_count(); ++i) {
      FT_Face face = nullptr;
      std::span<const uint8_t> data = bytes->data();
      // FreeType reads from this memory without copying it, so the bytes must stay in place until
      // FT_Done_Face; added_bytes_ sees to that.
      if (FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), i, &face) != 0) continue;
      FcPattern* pattern = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(""), i, nullptr);
      if (pattern) {
        if (std::optional<Entry> entry = entry_from(pattern)) {
          // Having bytes is what marks an added entry: face_for() then uses them instead of
          // mapping a file, and with_simulations() compares them instead of the path.
          entry->bytes = bytes;
          entry->path.clear();
          added_.push_back(std::move(*entry));
        }
        FcPatternDestroy(pattern);
      }
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(library);
}

bool FontLibrary::refresh_system() {
  auto* config = static_cast<FcConfig*>(config_);
  if (FcConfigUptoDate(config)) return false;
  // When the rebuild fails, the old entries and caches are still whole and stay in use.
  if (!FcConfigBuildFonts(config)) return false;
  release(system_);
  system_ = system_entries(config);
  // These orders hold pointers to the entries just released and would dangle. The fallback faces,
  // remembered misses among them, were chosen from the old list and must be looked up afresh.
  // faces_ stays, so faces already handed out keep their identity.
  fallback_orders_.clear();
  fallback_faces_.clear();
  return true;
}

const std::vector<FontLibrary::Entry>& FontLibrary::entries(Collection collection) const {
  return collection == Collection::Added ? added_ : system_;
}

// Faces sharing the same first family name count as one family, and the first such entry supplies
// the names to choose from.
std::vector<std::string> FontLibrary::family_names(Collection collection, const std::string& locale) const {
  std::vector<std::string> names;
  std::vector<std::string> seen;
  for (const Entry& entry : entries(collection)) {
    const std::string& primary = entry.families.front().first;
    if (std::find(seen.begin(), seen.end(), primary) != seen.end()) continue;
    seen.push_back(primary);
    Face::Description description;
    description.families = entry.families;
    // The language's own name of the family, else its English one.
    std::string wanted = locale;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    // Either the whole locale or its language part may match, whichever tag comes first in the
    // font's list: "en-US" becomes "en-us" and "en", and a name tagged "en" fits. Without a hyphen
    // find() gives npos and substr() keeps the whole string.
    std::string language = wanted.substr(0, wanted.find('-'));
    std::string chosen = primary;
    for (const auto& [name, lang] : entry.families) {
      if (same_name(lang, wanted) || same_name(lang, language)) {
        chosen = name;
        break;
      }
    }
    names.push_back(chosen);
  }
  return names;
}

std::shared_ptr<const Face> FontLibrary::best_match(Collection collection, const FaceRequest& request,
                                                    bool any_name) const {
  const Entry* best = nullptr;
  MatchRank best_rank{};
  for (const Entry& entry : entries(collection)) {
    if (!names_family(entry, request.family, any_name)) continue;
    MatchRank r = rank(entry.description, request);
    // Strictly less, so among equals the earliest entry stays and the answer is repeatable.
    if (!best || r < best_rank) {
      best = &entry;
      best_rank = r;
    }
  }
  if (!best) return nullptr;
  return face_for(*best, {});
}

// Finds the entry behind a face again by its bytes or path and its index, since the entry is what
// face_for() builds from. None when that entry has left the list or its file cannot be mapped.
std::shared_ptr<const Face> FontLibrary::with_simulations(const Face& face, Simulations simulations) const {
  for (Collection collection : {Collection::Added, Collection::System}) {
    for (const Entry& entry : entries(collection)) {
      bool same_file = entry.bytes ? entry.bytes == face.bytes() : entry.path == face.bytes()->path();
      if (same_file && static_cast<unsigned>(entry.index) == face.index()) return face_for(entry, simulations);
    }
  }
  return nullptr;
}

// Every face the library hands out comes through here, which is what makes its address an
// identity. A second call with the same file, index and simulations finds the first face.
std::shared_ptr<const Face> FontLibrary::face_for(const Entry& entry, Simulations simulations) const {
  std::string key = face_key(entry, entry.bytes.get(), simulations);
  if (auto found = faces_.find(key); found != faces_.end()) return found->second;
  std::shared_ptr<const FontBytes> bytes = entry.bytes;
  if (!bytes) {
    auto mapped = mapped_files_.find(entry.path);
    if (mapped == mapped_files_.end()) {
      std::shared_ptr<const FontBytes> file = FontBytes::map_file(entry.path);
      // A failure is not remembered, so a later call tries the file again.
      if (!file) return nullptr;
      // Mapped once per path: the faces of a collection file share one FontBytes.
      mapped = mapped_files_.emplace(entry.path, std::move(file)).first;
    }
    bytes = mapped->second;
  }
  auto face = std::make_shared<const Face>(bytes, static_cast<unsigned>(entry.index), entry.description, simulations);
  faces_.emplace(key, face);
  return face;
}

// Runs the configuration's rules on a pattern holding just this family. For "Segoe UI Variable
// Text" the theme's alias puts "Noto Sans" and "DejaVu Sans" in front of it with its own strong
// binding; both are collected and the family itself is skipped.
std::vector<std::string> FontLibrary::substitutes(std::string_view family) const {
  std::vector<std::string> found;
  FcPattern* pattern = FcPatternCreate();
  std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(static_cast<FcConfig*>(config_), pattern, FcMatchPattern);
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type != FcTypeString) continue;
    std::string_view candidate = reinterpret_cast<const char*>(value.u.s);
    bool generic = std::any_of(std::begin(kGenericFamilies), std::end(kGenericFamilies),
                               [&](const char* g) { return same_name(g, candidate); });
    if (generic) break;
    // Weak names are the generic families' own lists, which the configuration puts in front
    // of them; only an alias of this very family binds as strongly as the family.
    if (binding != FcValueBindingWeak && !same_name(candidate, family)) found.emplace_back(candidate);
  }
  // The candidates were views into the pattern; found holds copies, so it may go now.
  FcPatternDestroy(pattern);
  return found;
}

// The returned reference survives later insertions, as unordered_map does not move its elements,
// but not refresh_system(), which clears the map.
const std::vector<const FontLibrary::Entry*>& FontLibrary::fallback_order(const std::string& language,
                                                                          bool color) const {
  std::string key = fmt::format("{}|{}", language, color);
  if (auto found = fallback_orders_.find(key); found != fallback_orders_.end()) return found->second;
  // fontconfig's own order of every installed font for this language, so that fallback
  // follows the user's configuration.
  std::vector<const Entry*> order;
  auto* config = static_cast<FcConfig*>(config_);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(color ? "emoji" : "sans-serif"));
  if (!language.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
  if (color) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off: with it on, fontconfig would drop fonts whose characters earlier
  // ones already cover.
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  if (sorted) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
      std::string_view path = reinterpret_cast<const char*>(file);
      // Ties each sorted font back to its entry by file and full index. Fonts that
      // system_entries() left out find no partner here and drop out of the order.
      for (const Entry& entry : system_) {
        if (entry.index == index && entry.path == path) {
          order.push_back(&entry);
          break;
        }
      }
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  // An empty order, as after a failed sort, is cached like any other.
  return fallback_orders_.emplace(key, std::move(order)).first->second;
}

std::shared_ptr<const Face> FontLibrary::fallback_face(char32_t c, const std::string& language, bool color) const {
  // Text asks this for most characters that are not Latin: the key takes no allocation.
  auto known = std::find(languages_.begin(), languages_.end(), language);
  if (known == languages_.end()) known = languages_.insert(languages_.end(), language);
  // A character needs 21 bits, as the highest is 0x10FFFF; bit 21 is the colour wish and the
  // language index starts at bit 22. U+4F60 without colour for the language at index 1 gives
  // 0x404F60. languages_ only grows, so an index keeps its meaning.
  uint64_t key = static_cast<uint64_t>(c) | static_cast<uint64_t>(color) << 21 |
                 static_cast<uint64_t>(known - languages_.begin()) << 22;
  if (auto found = fallback_faces_.find(key); found != fallback_faces_.end()) return found->second;
  std::shared_ptr<const Face> face;
  // With color set, the first pass takes colour entries alone and the second takes whatever has
  // the character. Without it the first pass is already the plain one, and the break below
  // prevents a repeat.
  for (bool colour_pass : {color, false}) {
    for (const Entry* entry : fallback_order(language, colour_pass)) {
      if (colour_pass && !entry->color) continue;
      // The charset answers without opening the file, so only likely faces get mapped. The face
      // itself then has the last word through has_char().
      if (!entry->charset || !FcCharSetHasChar(entry->charset, c)) continue;
      face = face_for(*entry, {});
      if (face && face->has_char(c)) break;
      face = nullptr;
    }
    if (face || !color) break;
  }
  // A miss is stored as null too, so a character no font has costs the full search only once until
  // the next refresh.
  fallback_faces_.emplace(key, face);
  return face;
}

// Asks for the single best match and returns the first family name it carries, or an empty string
// when fontconfig matches nothing.
std::string FontLibrary::default_family() const {
  auto* config = static_cast<FcConfig*>(config_);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string family;
  FcChar8* text = nullptr;
  // The text belongs to the match and is copied before the match is destroyed.
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
    family = reinterpret_cast<const char*>(text);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

// Matches an empty pattern, so the answer reflects the general configuration and not one family.
// The matched pattern carries the rgba setting the rules gave the request; without a match or a
// setting it stays unknown, which counts as no subpixel order.
bool FontLibrary::subpixel_rendering() const {
  auto* config = static_cast<FcConfig*>(config_);
  FcPattern* pattern = FcPatternCreate();
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  int rgba = FC_RGBA_UNKNOWN;
  if (match) FcPatternGetInteger(match, FC_RGBA, 0, &rgba);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return rgba == FC_RGBA_RGB || rgba == FC_RGBA_BGR || rgba == FC_RGBA_VRGB || rgba == FC_RGBA_VBGR;
}

}  // namespace host::text
