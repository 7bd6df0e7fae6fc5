/*
 * Hands out font ids and answers metric, advance and character lookups through them. An id is an
 * index into state_.fonts, so records are appended and must never be moved to another place or
 * removed. font_ids and face_ids both lead into that list, one by the font asked for and one by
 * the address of a face. Lookups by id hold the lock shared, add_fonts holds it exclusively, and
 * font_id upgrades only on a miss. record, font_for_family and id_for_face take no lock
 * themselves, so their caller must hold it, exclusively for the two that can add records.
 */
#include "framework_windows/direct_write/direct_write_text_system.h"

#include <algorithm>
#include <atomic>

#include "base/log.h"
#include "base/panic.h"
#include "framework_windows/fast/font_fallback.h"
#include "host/shell/locale.h"

namespace brix_windows {

using host::text::FontLibrary;

namespace {

// The UI font: fontconfig's sans-serif family, at most 31 UTF-16 units as a face name holds.
std::string ui_family_of(const FontLibrary& library) {
  std::string family = library.default_family();
  // With no family named, creation goes on with a fixed name instead of failing.
  if (family.empty()) {
    LOG_ERROR(kDirectWriteLog, "fontconfig names no sans-serif family");
    return "Segoe UI";
  }
  return family;
}

// Counting starts at 1, so no text system has the 0 that an unfilled LastOutline holds. The atomic
// increment keeps numbers distinct when systems are made on several threads.
uint64_t next_serial() {
  static std::atomic<uint64_t> serial{1};
  return serial++;
}

brix::FontStyle style_of(const host::text::Face& face) {
  switch (face.slant()) {
    case host::text::Slant::Upright:
      return brix::FontStyle::Normal;
    case host::text::Slant::Italic:
      return brix::FontStyle::Italic;
    case host::text::Slant::Oblique:
      return brix::FontStyle::Oblique;
  }
  return brix::FontStyle::Normal;
}

}  // namespace

base::Result<std::shared_ptr<DirectWriteTextSystem>> DirectWriteTextSystem::create() {
  std::unique_ptr<FontLibrary> library = TRY(FontLibrary::create());
  // These values are settled before construction and no method here writes them later, which is
  // why they can be read without the lock.
  Fixed fixed;
  fixed.locale = host::shell::user_locale_name();
  if (fixed.locale.empty()) fixed.locale = "en-US";
  // Subpixel text where the user's fontconfig setting names a subpixel order.
  fixed.cleartype = library->subpixel_rendering();
  // Needs the library, so it must come before the library is moved into the constructor below.
  fixed.ui_font_family = ui_family_of(*library);
  LOG_INFO(kDirectWriteLog, "Use {} as UI font.", fixed.ui_font_family);
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<DirectWriteTextSystem>(new DirectWriteTextSystem(std::move(library), std::move(fixed)));
}

DirectWriteTextSystem::DirectWriteTextSystem(std::unique_ptr<FontLibrary> library, Fixed fixed)
    : locale_(std::move(fixed.locale)),
      ui_font_family_(std::move(fixed.ui_font_family)),
      cleartype_(fixed.cleartype),
      serial_(next_serial()) {
  state_.library = std::move(library);
}

DirectWriteTextSystem::~DirectWriteTextSystem() = default;

base::Result<void> DirectWriteTextSystem::add_fonts(std::vector<brix::FontData> fonts) {
  brix::ExclusiveLockGuard guard(lock_);
  for (brix::FontData& data : fonts) {
    // A byte vector gives up its buffer; the other kind of data is copied, because add_font is
    // handed a vector of its own.
    std::vector<uint8_t> bytes = std::visit(
        [](auto& held) -> std::vector<uint8_t> {
          if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::vector<uint8_t>>) {
            return std::move(held);
          } else {
            return {held.begin(), held.end()};
          }
        },
        data);
    TRY(state_.library->add_font(std::move(bytes)));
  }
  // One rebuild serves the whole batch. font_ids is not cleared, so a font asked for earlier keeps
  // its id and its face even if an added family has the same name.
  state_.library->rebuild_added();
  return {};
}

void DirectWriteTextSystem::accept_shared_object(std::shared_ptr<void> object) { object.reset(); }

std::vector<std::string> DirectWriteTextSystem::all_font_names() {
  brix::SharedLockGuard guard(lock_);
  std::vector<std::string> names = state_.library->family_names(FontLibrary::Collection::System, locale_);
  std::vector<std::string> added = state_.library->family_names(FontLibrary::Collection::Added, locale_);
  // System names come first and nothing is merged: a family present in both collections is listed
  // twice.
  names.insert(names.end(), added.begin(), added.end());
  return names;
}

base::Result<brix::FontId> DirectWriteTextSystem::font_id(const brix::Font& font) {
  brix::UpgradableLockGuard guard(lock_);
  // A font seen before is answered without keeping other readers out.
  if (auto found = state_.font_ids.find(font); found != state_.font_ids.end()) return found->second;
  guard.upgrade();
  // font_for_family repeats the lookup under the upgraded lock, so a font entered in the meantime
  // does not get a second record. A failure is not stored, and the next call for the same font
  // searches again.
  if (std::optional<brix::FontId> id = font_for_family(font)) return *id;
  return base::Error(fmt::format("Failed to select font: {}", font));
}

std::optional<brix::FontId> DirectWriteTextSystem::font_for_family(const brix::Font& font) {
  if (auto found = state_.font_ids.find(font); found != state_.font_ids.end()) return found->second;
  std::optional<FontRecord> record = font_fallback::find_font_face(*state_.library, font, ui_font_family_);
  if (!record && state_.library->refresh_system())
    record = font_fallback::find_font_face(*state_.library, font, ui_font_family_);
  if (!record) return std::nullopt;
  // The id is the index the record is about to get: with three records stored, the new one is 3.
  // Nothing may be appended between this line and the push_back.
  brix::FontId id{state_.fonts.size()};
  // Must run before the record is moved away. try_emplace keeps the first id of a face, so a
  // second font that resolves to the same face gets its own id while the face still maps to the
  // earlier one.
  state_.face_ids.try_emplace(record->face.get(), id);
  state_.fonts.push_back(std::move(*record));
  state_.font_ids.emplace(font, id);
  return id;
}

brix::FontId DirectWriteTextSystem::id_for_face(const std::shared_ptr<const host::text::Face>& face) {
  if (auto found = state_.face_ids.find(face.get()); found != state_.face_ids.end()) return found->second;
  brix::Font font{.family = brix::SharedString(face->localized_family(locale_).value_or(face->family())),
                  .features = brix::FontFeatures(),
                  .fallbacks = std::nullopt,
                  .weight = brix::FontWeight{face->weight()},
                  .style = style_of(*face)};
  // The id must draw the very face the glyph ids came from: a lookup by family may find
  // another face of it (a sibling in a collection file, another simulation).
  if (std::optional<brix::FontId> id = font_for_family(font); id && state_.fonts[id->value].face == face) {
    // Has no effect when font_for_family has already entered this face.
    state_.face_ids.emplace(face.get(), *id);
    return *id;
  }
  // The lookup gave another face or none, so this one gets a record of its own. It stays out of
  // font_ids, and a request by family keeps the face that the lookup chose.
  brix::FontId id{state_.fonts.size()};
  FontRecord record;
  // Holding the face keeps its address, the key in face_ids, from being reused by a different
  // face.
  record.face = face;
  record.features = font_fallback::font_features(font.features);
  record.family = face->family();
  state_.fonts.push_back(std::move(record));
  state_.face_ids.emplace(face.get(), id);
  return id;
}

// The reference points into a vector that can reallocate when a record is added, so use it only
// while the lock is held.
const FontRecord& DirectWriteTextSystem::record(brix::FontId font_id) const {
  if (font_id.value >= state_.fonts.size()) base::fatal(fmt::format("{} was not issued by this text system", font_id));
  return state_.fonts[font_id.value];
}

std::shared_ptr<const host::text::Face> DirectWriteTextSystem::face(brix::FontId font_id) {
  brix::SharedLockGuard guard(lock_);
  // Returns a shared pointer, so the caller can go on using the face after the lock is released.
  return record(font_id).face;
}

void DirectWriteTextSystem::noop() {}

brix::FontMetrics DirectWriteTextSystem::font_metrics(brix::FontId font_id) {
  brix::SharedLockGuard guard(lock_);
  const host::text::FaceMetrics& m = record(font_id).face->metrics();
  return {.units_per_em = m.units_per_em,
          .ascent = m.ascent,
          .descent = m.descent,
          .line_gap = m.line_gap,
          .underline_position = m.underline_position,
          .underline_thickness = m.underline_thickness,
          .cap_height = m.cap_height,
          .x_height = m.x_height,
          .bounding_box = {{m.box_left, m.box_bottom}, {m.box_width, m.box_height}}};
}

base::Result<brix::Bounds<float>> DirectWriteTextSystem::typographic_bounds(brix::FontId font_id,
                                                                            brix::GlyphId glyph_id) {
  brix::SharedLockGuard guard(lock_);
  std::optional<host::text::GlyphMetrics> m = record(font_id).face->glyph_metrics(glyph_id);
  if (!m) return base::Error(fmt::format("the face has no glyph {}", glyph_id));
  return brix::Bounds<float>{{m->left, m->bottom}, {m->width, m->height}};
}

base::Result<brix::Size<float>> DirectWriteTextSystem::advance(brix::FontId font_id, brix::GlyphId glyph_id) {
  brix::SharedLockGuard guard(lock_);
  std::optional<host::text::GlyphMetrics> m = record(font_id).face->glyph_metrics(glyph_id);
  if (!m) return base::Error(fmt::format("the face has no glyph {}", glyph_id));
  // Text advances along the line only, so the height is zero.
  return brix::Size<float>{m->advance, 0};
}

std::optional<brix::GlyphId> DirectWriteTextSystem::glyph_for_char(brix::FontId font_id, char32_t character) {
  brix::SharedLockGuard guard(lock_);
  return record(font_id).face->glyph_for_char(character);
}

uint8_t DirectWriteTextSystem::antialias_mode(brix::FontId, brix::Pixels) { return cleartype_ ? 1 : 2; }

bool DirectWriteTextSystem::text_color_flag(brix::Hsla) { return false; }

}  // namespace brix_windows
