/*
 * Lays partial styles over full styles and over each other. Both refine methods expand the
 * BRIX_STYLE_FIELDS list into one call per field, and overload resolution picks the apply_slot or
 * merge_slot that fits the field's type, down to single edges, axes and corners. The later
 * refinement wins wherever it sets a slot, so the order of calls matters. A new field in the list
 * needs an overload here only if its slot has a new shape.
 */
#include "framework/style/style.h"

namespace brix {

namespace {

// Applying a slot to a field, and merging a slot into a slot, per kind of field.
template <class T>
void apply_slot(T& field, const std::optional<T>& slot) {
  if (slot) field = *slot;
}

// Takes the fields that are themselves optional: the template above would need T to be both the
// optional and its content, so it drops out.
template <class T>
void apply_slot(std::optional<T>& field, const std::optional<T>& slot) {
  if (slot) field = *slot;
}

// Each side is decided alone. With only left set, the other three calls find empty slots and keep
// what the field had.
template <class T>
void apply_slot(Edges<T>& field, const Edges<std::optional<T>>& slot) {
  apply_slot(field.top, slot.top);
  apply_slot(field.right, slot.right);
  apply_slot(field.bottom, slot.bottom);
  apply_slot(field.left, slot.left);
}

template <class T>
void apply_slot(Size<T>& field, const Size<std::optional<T>>& slot) {
  apply_slot(field.width, slot.width);
  apply_slot(field.height, slot.height);
}

template <class T>
void apply_slot(Corners<T>& field, const Corners<std::optional<T>>& slot) {
  apply_slot(field.top_left, slot.top_left);
  apply_slot(field.top_right, slot.top_right);
  apply_slot(field.bottom_right, slot.bottom_right);
  apply_slot(field.bottom_left, slot.bottom_left);
}

template <class T>
void apply_slot(Point<T>& field, const Point<std::optional<T>>& slot) {
  apply_slot(field.x, slot.x);
  apply_slot(field.y, slot.y);
}

// A set shadow list replaces the old one with an exact-size copy.
void apply_slot(std::vector<BoxShadow>& field, const std::optional<std::vector<BoxShadow>>& slot) {
  // A set but empty list clears the shadows, while an unset slot keeps them. The generic template
  // matches these arguments as well, but a non-template overload is preferred.
  if (slot) field = std::vector<BoxShadow>(slot->begin(), slot->end());
}

// The slot of a text field has the field's own type, so applying and merging are the same
// operation.
void apply_slot(TextStyleRefinement& field, const TextStyleRefinement& slot) { field.refine(slot); }

// The slot stays optional, so a value set by neither side remains unset. A width of 10 merged with
// one of 20 becomes 20; merged with an empty slot it stays 10.
template <class T>
void merge_slot(std::optional<T>& slot, const std::optional<T>& other) {
  if (other) slot = other;
}

template <class T>
void merge_slot(Edges<std::optional<T>>& slot, const Edges<std::optional<T>>& other) {
  merge_slot(slot.top, other.top);
  merge_slot(slot.right, other.right);
  merge_slot(slot.bottom, other.bottom);
  merge_slot(slot.left, other.left);
}

template <class T>
void merge_slot(Size<std::optional<T>>& slot, const Size<std::optional<T>>& other) {
  merge_slot(slot.width, other.width);
  merge_slot(slot.height, other.height);
}

template <class T>
void merge_slot(Corners<std::optional<T>>& slot, const Corners<std::optional<T>>& other) {
  merge_slot(slot.top_left, other.top_left);
  merge_slot(slot.top_right, other.top_right);
  merge_slot(slot.bottom_right, other.bottom_right);
  merge_slot(slot.bottom_left, other.bottom_left);
}

template <class T>
void merge_slot(Point<std::optional<T>>& slot, const Point<std::optional<T>>& other) {
  merge_slot(slot.x, other.x);
  merge_slot(slot.y, other.y);
}

// The lists are not joined: two shadows merged with a list of one leave one.
void merge_slot(std::optional<std::vector<BoxShadow>>& slot, const std::optional<std::vector<BoxShadow>>& other) {
  if (other) slot = std::vector<BoxShadow>(other->begin(), other->end());
}

void merge_slot(TextStyleRefinement& slot, const TextStyleRefinement& other) { slot.refine(other); }

}  // namespace

Style::Style() = default;
Style::Style(const Style&) = default;
Style::Style(Style&&) noexcept = default;
Style& Style::operator=(const Style&) = default;
Style& Style::operator=(Style&&) noexcept = default;
Style::~Style() = default;
// Compares paint fields as well as layout fields, so a difference in opacity alone makes two
// styles unequal.
bool operator==(const Style&, const Style&) = default;

void Style::refine(const StyleRefinement& refinement) {
// Layout and paint fields are refined alike, so the one macro serves for both list parameters. The
// display entry, for example, becomes apply_slot(display, refinement.display).
#define BRIX_STYLE_APPLY(name, field_type, initial) apply_slot(name, refinement.name);
  BRIX_STYLE_FIELDS(BRIX_STYLE_APPLY, BRIX_STYLE_APPLY)
#undef BRIX_STYLE_APPLY
}

StyleRefinement::StyleRefinement() = default;
StyleRefinement::StyleRefinement(const StyleRefinement&) = default;
StyleRefinement::StyleRefinement(StyleRefinement&&) noexcept = default;
StyleRefinement& StyleRefinement::operator=(const StyleRefinement&) = default;
StyleRefinement& StyleRefinement::operator=(StyleRefinement&&) noexcept = default;
StyleRefinement::~StyleRefinement() = default;
bool operator==(const StyleRefinement&, const StyleRefinement&) = default;

// Merging can add or replace slots but cannot unset one. Applying the merged result gives the same
// style as applying this refinement and then the other.
void StyleRefinement::refine(const StyleRefinement& other) {
#define BRIX_STYLE_MERGE(name, field_type, initial) merge_slot(name, other.name);
  BRIX_STYLE_FIELDS(BRIX_STYLE_MERGE, BRIX_STYLE_MERGE)
#undef BRIX_STYLE_MERGE
}

}  // namespace brix
