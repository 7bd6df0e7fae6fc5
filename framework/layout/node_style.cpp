/*
 * Turns the layout fields of a style into the flexbox library's node style, in device pixels, and
 * computes the 64-bit fingerprint that tells whether such a conversion would see the same inputs.
 * Conversion, hashing and comparison are all expanded from one field list, BRIX_STYLE_FIELDS, so
 * they cover the same layout fields and leave paint fields out. Fingerprinting packs raw inputs
 * into words and deals them to four hashers, while StyleFingerprints puts a byte comparison with
 * its last two styles in front of it. The rem size and scale factor count as inputs throughout,
 * since converted lengths depend on them.
 */
#include "framework/layout/node_style.h"

#include <bit>
#include <cstring>

#include "base/fx_hash.h"
#include "base/numeric.h"
#include "framework/geometry/floats.h"

namespace brix {

namespace {

// What a conversion needs besides the style.
struct Units {
  float rem_size;
  float scale_factor;

  // Rems become logical pixels first, then the scale applies: 2 rems at a rem size of 16 and a
  // scale of 2 are 32 logical and 64 device pixels. The result is not rounded, which is left to
  // the caller. Any kind but Rems is taken as pixels, so automatic and fractional lengths must be
  // handled before coming here.
  float device(LengthKind kind, float value) const {
    float logical = kind == LengthKind::Rems ? value * rem_size : value;
    return logical * scale_factor;
  }
};

flexbox::Dimension node_length(const Length& length, const Units& units) {
  switch (length.kind) {
    case LengthKind::Auto:
      return flexbox::Dimension::automatic();
    case LengthKind::Fraction:
      return flexbox::Dimension::percent(length.value);
    case LengthKind::Pixels:
    case LengthKind::Rems:
      break;
  }
  return flexbox::Dimension::length(round_half_toward_zero(units.device(length.kind, length.value)));
}

// Every border that is not exactly zero is at least one device pixel wide, even a negative one.
flexbox::Dimension node_border(const AbsoluteLength& width, const Units& units) {
  // Zero is tested before rounding, so that a thin border is not mistaken for none: 0.2 at scale 1
  // rounds to 0 and is then raised to 1. A width of -2 is first clamped to 0 and ends as 1 too.
  float resolved = width.to_pixels(Pixels(units.rem_size)).value;
  if (resolved == 0) return flexbox::Dimension::length(0);
  float device = round_half_toward_zero(base::float_max(resolved, 0.0f) * units.scale_factor);
  return flexbox::Dimension::length(base::float_max(device, 1.0f));
}

// Converts by number, not by name: both enums must give matching enumerators the same value, and
// that value must fit in 8 bits. Reordering one of the two would still compile and silently
// convert to the wrong enumerator.
template <class Out, class In>
Out same_named(In value) {
  return static_cast<Out>(static_cast<uint8_t>(value));
}

template <class Out, class In>
std::optional<Out> same_named(const std::optional<In>& value) {
  if (!value) return std::nullopt;
  return same_named<Out>(*value);
}

// A template becomes a single repeat holding one track size, so 3 columns of kind Fraction are one
// entry with a count of 3, a minimum of 0 and a maximum of 1 fraction. An absent template gives an
// empty list.
std::vector<flexbox::TrackRepeat> node_tracks(const std::optional<GridTemplate>& tracks) {
  if (!tracks) return {};
  using Min = flexbox::MinTrackSize;
  using Max = flexbox::MaxTrackSize;
  flexbox::TrackSize track;
  switch (tracks->kind) {
    case GridTemplate::Kind::Fraction:
      track = {{Min::Kind::Length, 0}, {Max::Kind::Fraction, 1}};
      break;
    case GridTemplate::Kind::MinContentFr:
      track = {{Min::Kind::MinContent, 0}, {Max::Kind::Fraction, 1}};
      break;
    case GridTemplate::Kind::ZeroMaxContent:
      track = {{Min::Kind::Length, 0}, {Max::Kind::MaxContent, 0}};
      break;
  }
  return {flexbox::TrackRepeat{tracks->count, track}};
}

// Line numbers and spans are passed on unchanged, negative lines included. For Auto the
// placement's value is ignored here, though the fingerprint still takes it.
flexbox::GridLine node_line(GridPlacement placement) {
  switch (placement.kind) {
    case GridPlacement::Kind::Line:
      return flexbox::GridLine::line(placement.value);
    case GridPlacement::Kind::Span:
      return flexbox::GridLine::span(placement.value);
    case GridPlacement::Kind::Auto:
      break;
  }
  return flexbox::GridLine::automatic();
}

// One conversion per layout field of the style list; a layout field without one does not
// compile.
using Node = flexbox::Style;
void convert_display(Node& n, Display v, const Units&) { n.display = same_named<flexbox::Display>(v); }
void convert_overflow(Node& n, Point<Overflow> v, const Units&) {
  n.overflow = {same_named<flexbox::Overflow>(v.x), same_named<flexbox::Overflow>(v.y)};
}
// Unlike a border, this width is neither clamped nor raised to one pixel: -2.5 at scale 1 becomes
// -2.
void convert_scrollbar_width(Node& n, AbsoluteLength v, const Units& u) {
  n.scrollbar_width = round_half_toward_zero(u.device(v.kind, v.value));
}
void convert_position(Node& n, Position v, const Units&) { n.position = same_named<flexbox::Position>(v); }
void convert_inset(Node& n, const Edges<Length>& v, const Units& u) {
  n.inset = {node_length(v.top, u), node_length(v.right, u), node_length(v.bottom, u), node_length(v.left, u)};
}
void convert_size(Node& n, const Size<Length>& v, const Units& u) {
  n.size = {node_length(v.width, u), node_length(v.height, u)};
}
void convert_min_size(Node& n, const Size<Length>& v, const Units& u) {
  n.min_size = {node_length(v.width, u), node_length(v.height, u)};
}
void convert_max_size(Node& n, const Size<Length>& v, const Units& u) {
  n.max_size = {node_length(v.width, u), node_length(v.height, u)};
}
// A ratio has no unit, so neither the rem size nor the scale applies.
void convert_aspect_ratio(Node& n, std::optional<float> v, const Units&) { n.aspect_ratio = v; }
void convert_margin(Node& n, const Edges<Length>& v, const Units& u) {
  n.margin = {node_length(v.top, u), node_length(v.right, u), node_length(v.bottom, u), node_length(v.left, u)};
}
void convert_padding(Node& n, const Edges<DefiniteLength>& v, const Units& u) {
  n.padding = {node_length(v.top, u), node_length(v.right, u), node_length(v.bottom, u), node_length(v.left, u)};
}
void convert_border_widths(Node& n, const Edges<AbsoluteLength>& v, const Units& u) {
  n.border = {node_border(v.top, u), node_border(v.right, u), node_border(v.bottom, u), node_border(v.left, u)};
}
void convert_align_items(Node& n, std::optional<AlignItems> v, const Units&) {
  n.align_items = same_named<flexbox::AlignItems>(v);
}
void convert_align_self(Node& n, std::optional<AlignItems> v, const Units&) {
  n.align_self = same_named<flexbox::AlignItems>(v);
}
void convert_align_content(Node& n, std::optional<AlignContent> v, const Units&) {
  n.align_content = same_named<flexbox::AlignContent>(v);
}
void convert_justify_content(Node& n, std::optional<AlignContent> v, const Units&) {
  n.justify_content = same_named<flexbox::AlignContent>(v);
}
void convert_gap(Node& n, const Size<DefiniteLength>& v, const Units& u) {
  n.gap = {node_length(v.width, u), node_length(v.height, u)};
}
void convert_flex_direction(Node& n, FlexDirection v, const Units&) {
  n.flex_direction = same_named<flexbox::FlexDirection>(v);
}
void convert_flex_wrap(Node& n, FlexWrap v, const Units&) { n.flex_wrap = same_named<flexbox::FlexWrap>(v); }
void convert_flex_basis(Node& n, const Length& v, const Units& u) { n.flex_basis = node_length(v, u); }
void convert_flex_grow(Node& n, float v, const Units&) { n.flex_grow = v; }
void convert_flex_shrink(Node& n, float v, const Units&) { n.flex_shrink = v; }
void convert_grid_cols(Node& n, const std::optional<GridTemplate>& v, const Units&) {
  n.grid_template_columns = node_tracks(v);
}
void convert_grid_rows(Node& n, const std::optional<GridTemplate>& v, const Units&) {
  n.grid_template_rows = node_tracks(v);
}
// An absent location is converted as a default one, so all four lines of the node are set either
// way.
void convert_grid_location(Node& n, const std::optional<GridLocation>& v, const Units&) {
  GridLocation location = v.value_or(GridLocation{});
  n.grid_row = {node_line(location.row_start), node_line(location.row_end)};
  n.grid_column = {node_line(location.column_start), node_line(location.column_end)};
}

// Fingerprint mixing: the inputs are packed into words at fixed bit widths (a length's kind
// and value fill 40 bits, not a word of their own), and the words are dealt in turn to four Fx
// hashers whose results are mixed at the end, so that the four multiply chains run side by
// side instead of one after another (a fingerprint is computed for every element of every
// frame). Every input has the same width whatever its value, so the packing is one-to-one and
// the positions are known when compiling.
class LaneHasher {
 public:
  // `value` must fit in `width` bits (1 to 63).
  [[gnu::always_inline]] void add_bits(uint64_t value, unsigned width) {
    // Bits of `value` above `width` would be ORed into the place of the next input, hence the
    // precondition. With 40 bits used, a 40-bit value puts its low 24 bits at the top of this
    // word, and its other 16 start the next one.
    bits_ |= value << used_;
    // Strictly less, so that used_ stays below 64 and the shift above stays defined. When an input
    // fills the word exactly, as 32 bits after 32 do, the word goes out, nothing is left over and
    // used_ returns to 0.
    if (used_ + width < 64) {
      used_ += width;
      return;
    }
    add_word(bits_);
    bits_ = value >> (64 - used_);  // the bits that did not fit; used_ > 0 here
    used_ = used_ + width - 64;
  }
  // Ends the hashing: the partly filled word goes out with its unused high bits zero, and the
  // lanes are then mixed in a fixed order together with the number of words. It does not reset the
  // hasher, so a second call would add the last partial word again.
  uint64_t finish() {
    if (used_ > 0) add_word(bits_);
    flush();
    base::FxHasher mixed;
    for (const base::FxHasher& lane : lanes_) mixed.add_word(lane.finish());
    mixed.add_word(total_);
    return mixed.finish();
  }

 private:
  static constexpr size_t kLanes = 4;
  // A multiple of kLanes, so a flush of a full buffer ends on the last lane and the next word
  // starts at lane 0 again. Word n thus goes to lane n % 4 however many flushes came before.
  static constexpr size_t kCapacity = 64;

  [[gnu::always_inline]] void add_word(uint64_t word) {
    // The buffer is emptied before the store rather than after it, which keeps the index below
    // kCapacity.
    if (count_ == kCapacity) [[unlikely]]
      flush();
    words_[count_++] = word;
  }
  void flush() {
    size_t i = 0;
    for (; i + kLanes <= count_; i += kLanes) {
      for (size_t lane = 0; lane < kLanes; ++lane) lanes_[lane].add_word(words_[i + lane]);
    }
    // The one to three words left over go to the first lanes: of 6 words, lanes 0 and 1 take two
    // each and lanes 2 and 3 one each.
    for (size_t lane = 0; i < count_; ++i, ++lane) lanes_[lane].add_word(words_[i]);
    total_ += count_;
    count_ = 0;
  }

  uint64_t words_[kCapacity];
  base::FxHasher lanes_[kLanes];
  size_t count_ = 0;
  uint64_t total_ = 0;
  // The word being filled: its low used_ bits are taken and the rest are zero, which the OR in
  // add_bits relies on.
  uint64_t bits_ = 0;
  unsigned used_ = 0;
};

// Fingerprint inputs, by the type of a layout field: kinds and raw bits. Every layout enum has
// fewer than 256 values.
constexpr unsigned kKindBits = 8;
// Takes the bits rather than the value, so 0.0 and -0.0 count as different inputs. That costs at
// most a needless conversion, whereas the reverse mistake would keep a stale node style.
[[gnu::always_inline]] inline void add_input(LaneHasher& h, float v) { h.add_bits(std::bit_cast<uint32_t>(v), 32); }
template <class E>
requires std::is_enum_v<E>
[[gnu::always_inline]] inline void add_input(LaneHasher& h, E v) { h.add_bits(static_cast<uint8_t>(v), kKindBits); }
template <class L>
requires(std::is_same_v<L, Length> || std::is_same_v<L, DefiniteLength> || std::is_same_v<L, AbsoluteLength>)
    [[gnu::always_inline]] inline void add_input(LaneHasher& h, const L& v) {
  add_input(h, v.kind);
  add_input(h, v.value);
}
[[gnu::always_inline]] inline void add_input(LaneHasher& h, GridTemplate v) {
  h.add_bits(v.count, 16);
  add_input(h, v.kind);
}
[[gnu::always_inline]] inline void add_input(LaneHasher& h, GridPlacement v) {
  add_input(h, v.kind);
  // The cast to an unsigned 16-bit type comes first because a negative line would otherwise be
  // sign-extended to 64 bits and overwrite the inputs after it. Line -1 is packed as 0xFFFF.
  h.add_bits(static_cast<uint16_t>(v.value), 16);
}
[[gnu::always_inline]] inline void add_input(LaneHasher& h, const GridLocation& v) {
  add_input(h, v.row_start);
  add_input(h, v.row_end);
  add_input(h, v.column_start);
  add_input(h, v.column_end);
}
template <class T>
[[gnu::always_inline]] inline void add_input(LaneHasher& h, const Point<T>& v) {
  add_input(h, v.x);
  add_input(h, v.y);
}
template <class T>
[[gnu::always_inline]] inline void add_input(LaneHasher& h, const Size<T>& v) {
  add_input(h, v.width);
  add_input(h, v.height);
}
template <class T>
[[gnu::always_inline]] inline void add_input(LaneHasher& h, const Edges<T>& v) {
  add_input(h, v.top);
  add_input(h, v.right);
  add_input(h, v.bottom);
  add_input(h, v.left);
}
// An absent value is packed as a default one, so that the width does not depend on presence.
template <class T>
[[gnu::always_inline]] inline void add_input(LaneHasher& h, const std::optional<T>& v) {
  // The presence bit alone separates an absent aspect ratio from one of 0.0, as both are followed
  // by the same 32 zero bits.
  h.add_bits(v.has_value(), 1);
  add_input(h, v.value_or(T{}));
}

}  // namespace

// The macro calls the convert_ function named after each layout field, so a new layout field needs
// such a function here and a fitting add_input overload below. Members of the node style that no
// conversion sets keep their defaults.
flexbox::Style Style::to_node_style(float rem_size, float scale_factor) const {
  Units units{rem_size, scale_factor};
  flexbox::Style node;
#define BRIX_CONVERT_LAYOUT(name, field_type, initial) convert_##name(node, name, units);
// Stays defined past this function, because the fingerprint below expands the same list with it.
#define BRIX_SKIP_PAINT(name, field_type, initial)
  BRIX_STYLE_FIELDS(BRIX_CONVERT_LAYOUT, BRIX_SKIP_PAINT)
#undef BRIX_CONVERT_LAYOUT
  return node;
}

// Fields enter in list order, followed by the rem size and the scale. Raw values are hashed, not
// converted ones: widths of 10.2 and 10.4 at scale 1 both convert to 10 but have different
// fingerprints.
uint64_t style_fingerprint(const Style& style, float rem_size, float scale_factor) {
  LaneHasher hasher;
#define BRIX_FINGERPRINT_LAYOUT(name, field_type, initial) add_input(hasher, style.name);
  BRIX_STYLE_FIELDS(BRIX_FINGERPRINT_LAYOUT, BRIX_SKIP_PAINT)
#undef BRIX_FINGERPRINT_LAYOUT
#undef BRIX_SKIP_PAINT
  add_input(hasher, rem_size);
  add_input(hasher, scale_factor);
  return hasher.finish();
}

namespace {

// The bits in which two values' bytes differ, folded into a word: zero when the bytes are the
// same. Read a word at a time without branches, so that comparing every layout field costs
// a few instructions per word.
using Word128 = uint64_t __attribute__((vector_size(16)));

// Reading objects as bytes requires trivially copyable types. Padding is compared as well, so
// equal values may report a difference, but a result of zero means that all bytes agree.
template <class T>
requires std::is_trivially_copyable_v<T>
[[gnu::always_inline]] inline uint64_t byte_difference(const T& a, const T& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  size_t at = 0;
  Word128 wide{0, 0};
  // `at` runs on through the narrower steps below, so no byte is skipped or read past the end: 28
  // bytes are taken as 16, then 8, then 4.
  for (; at + sizeof(Word128) <= sizeof(T); at += sizeof(Word128)) {
    Word128 u, v;
    std::memcpy(&u, x + at, sizeof(Word128));
    std::memcpy(&v, y + at, sizeof(Word128));
    wide |= u ^ v;
  }
  uint64_t difference = wide[0] | wide[1];
  // The argument serves just to pick the word type. The calls must go from wide to narrow, as each
  // leaves less than one of its own words for the next.
  auto fold = [&]<class Word>(Word) {
    for (; at + sizeof(Word) <= sizeof(T); at += sizeof(Word)) {
      Word u, v;
      std::memcpy(&u, x + at, sizeof(Word));
      std::memcpy(&v, y + at, sizeof(Word));
      difference |= static_cast<uint64_t>(u ^ v);
    }
  };
  fold(uint64_t{});
  fold(uint32_t{});
  fold(uint16_t{});
  fold(uint8_t{});
  return difference;
}

}  // namespace

// Differences are ORed together with no early exit, so one differing bit in any layout field makes
// the result nonzero.
bool StyleFingerprints::same_inputs(const Remembered& remembered, const Style& style, float rem_size,
                                    float scale_factor) {
  // Floats by their bits, as the fingerprint takes them.
  uint64_t difference =
      byte_difference(rem_size, remembered.rem_size) | byte_difference(scale_factor, remembered.scale_factor);
#define BRIX_SAME_LAYOUT(name, field_type, initial) difference |= byte_difference(style.name, remembered.fields.name);
#define BRIX_SKIP_PAINT(name, field_type, initial)
  BRIX_STYLE_FIELDS(BRIX_SAME_LAYOUT, BRIX_SKIP_PAINT)
#undef BRIX_SAME_LAYOUT
  return difference == 0;
}

// Looks at the newest entry first, then at the older one. With an item style A and its parent P
// remembered, the run A, A, P, A is answered without hashing as long as the bytes match, and a
// third style B then replaces P, the one used longer ago.
uint64_t StyleFingerprints::of(const Style& style, float rem_size, float scale_factor) {
  for (size_t age = 0; age < 2; ++age) {
    size_t at = (newest_ + age) % 2;
    if (remembered_[at] && same_inputs(*remembered_[at], style, rem_size, scale_factor)) {
      // A hit on the older entry makes it the newest, so that the next miss overwrites the other
      // one.
      newest_ = at;
      return remembered_[at]->fingerprint;
    }
  }
  // The older one makes room.
  newest_ = (newest_ + 1) % 2;
  // The slot is created once and then overwritten in place. Everything same_inputs compares has to
  // be stored along with the fingerprint, or a later style could be given the fingerprint of
  // another.
  if (!remembered_[newest_]) remembered_[newest_] = Remembered{};
  Remembered& remembered = *remembered_[newest_];
#define BRIX_KEEP_LAYOUT(name, field_type, initial) remembered.fields.name = style.name;
  BRIX_STYLE_FIELDS(BRIX_KEEP_LAYOUT, BRIX_SKIP_PAINT)
#undef BRIX_KEEP_LAYOUT
#undef BRIX_SKIP_PAINT
  remembered.rem_size = rem_size;
  remembered.scale_factor = scale_factor;
  remembered.fingerprint = style_fingerprint(style, rem_size, scale_factor);
  return remembered.fingerprint;
}

}  // namespace brix
