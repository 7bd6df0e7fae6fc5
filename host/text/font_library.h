#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "host/text/face.h"

namespace host::text {

// What a lookup asks of a face. Stretch is 1 to 9 (5 normal), weight 100 to 900.
struct FaceRequest {
  std::string_view family;
  float weight = 400;
  int stretch = 5;
  Slant slant = Slant::Upright;
};

// The installed fonts as fontconfig lists them, the fonts the program adds, and the faces
// made from either. Faces are made once per file, face and simulation and kept for the life
// of the library, so a face's address stays its identity. Not locked: the caller serialises.
class FontLibrary {
 public:
  enum class Collection : uint8_t { Added, System };

  static base::Result<std::unique_ptr<FontLibrary>> create();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Keeps the bytes for the next rebuild of the added collection; an error when they hold no face.
  base::Result<void> add_font(std::vector<uint8_t> bytes);
  // The added collection, made again from every font ever added.
  void rebuild_added();
  // Asks fontconfig for fonts installed since the last look; true when the list changed.
  bool refresh_system();

  // Each family of the collection once, in the locale's language where the family names one.
  std::vector<std::string> family_names(Collection collection, const std::string& locale) const;
  // The face of exactly this family that suits the request best; none when the collection
  // has no such family. `any_name` also accepts the style-linked names a family's faces carry
  // beside their typographic one.
  std::shared_ptr<const Face> best_match(Collection collection, const FaceRequest& request, bool any_name) const;
  // The same face with other simulations.
  std::shared_ptr<const Face> with_simulations(const Face& face, Simulations simulations) const;
  // The families fontconfig's configuration gives in place of one that is not installed: the
  // aliases it names before it falls back to a generic family.
  std::vector<std::string> substitutes(std::string_view family) const;
  // An installed face that has the character, for text in `language` (such as "ja" or
  // "zh-cn"); colour faces first when `color`. None when no face has it.
  std::shared_ptr<const Face> fallback_face(char32_t c, const std::string& language, bool color) const;

  // The family fontconfig gives for "sans-serif".
  std::string default_family() const;
  // Whether the configuration renders with subpixel order (rgb, bgr, vrgb, vbgr).
  bool subpixel_rendering() const;

  struct Entry;

 private:
  FontLibrary(void* config);
  std::shared_ptr<const Face> face_for(const Entry& entry, Simulations simulations) const;
  const std::vector<Entry>& entries(Collection collection) const;
  const std::vector<const Entry*>& fallback_order(const std::string& language, bool color) const;

  void* config_;  // FcConfig
  std::vector<Entry> system_;
  std::vector<Entry> added_;
  std::vector<std::shared_ptr<const class FontBytes>> added_bytes_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Face>> faces_;
  mutable std::unordered_map<std::string, std::vector<const Entry*>> fallback_orders_;
  // By character, colour wish and language, the language as its index in `languages_`.
  mutable std::unordered_map<uint64_t, std::shared_ptr<const Face>> fallback_faces_;
  mutable std::vector<std::string> languages_;
  mutable std::unordered_map<std::string, std::shared_ptr<const FontBytes>> mapped_files_;
};

}  // namespace host::text
