#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/geometry/length.h"
#include "framework/platform/cursor_style.h"
#include "framework/scene/background.h"
#include "framework/support/function_ref.h"
#include "framework/text_system/text_style.h"

namespace flexbox {
struct Style;
}

namespace brix {

class App;
class ElementWindow;

enum class Display : uint8_t { Block = 0, Flex = 1, Grid = 2, None = 3 };
enum class Visibility : uint8_t { Visible = 0, Hidden = 1 };
enum class Overflow : uint8_t { Visible = 0, Clip = 1, Hidden = 2, Scroll = 3 };
enum class Position : uint8_t { Relative = 0, Absolute = 1 };
enum class FlexDirection : uint8_t { Row = 0, Column = 1, RowReverse = 2, ColumnReverse = 3 };
enum class FlexWrap : uint8_t { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
// Also the type of align_self.
enum class AlignItems : uint8_t {
  Start = 0,
  End = 1,
  FlexStart = 2,
  FlexEnd = 3,
  Center = 4,
  Baseline = 5,
  Stretch = 6
};
// Also the type of justify_content.
enum class AlignContent : uint8_t {
  Start = 0,
  End = 1,
  FlexStart = 2,
  FlexEnd = 3,
  Center = 4,
  Stretch = 5,
  SpaceBetween = 6,
  SpaceEvenly = 7,
  SpaceAround = 8
};

// Passed unchanged to the quad primitive: 0 is solid, 1 the quad renderer's second style.
struct BorderStyle {
  uint32_t value = 0;
  static constexpr BorderStyle solid() { return {0}; }
  friend constexpr bool operator==(BorderStyle, BorderStyle) = default;
};

struct BoxShadow {
  Hsla color;
  Point<Pixels> offset;
  Pixels blur_radius;
  Pixels spread_radius;  // grows an outer shadow's shape, shrinks an inset one's
  bool inset = false;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// The tracks of a grid axis: `count` equal tracks of one kind.
struct GridTemplate {
  enum class Kind : uint8_t {
    Fraction = 0,       // minmax(0, 1fr)
    MinContentFr = 1,   // minmax(min-content, 1fr)
    ZeroMaxContent = 2  // minmax(0, max-content)
  };
  uint16_t count = 0;
  Kind kind = Kind::Fraction;
  friend constexpr bool operator==(GridTemplate, GridTemplate) = default;
};

// One end of a grid item's placement.
struct GridPlacement {
  enum class Kind : uint16_t { Auto = 0, Line = 1, Span = 2 };
  Kind kind = Kind::Auto;
  int16_t value = 0;  // the line (negative from the end) or the span
  friend constexpr bool operator==(GridPlacement, GridPlacement) = default;
};

struct GridLocation {
  GridPlacement row_start{};
  GridPlacement row_end{};
  GridPlacement column_start{};
  GridPlacement column_end{};
  friend constexpr bool operator==(const GridLocation&, const GridLocation&) = default;
};

// The fields of a style in declaration order, which is also the order refinements visit
// them: LAYOUT(name, type, default) for the fields layout reads (converted to the node style
// and fingerprinted), PAINT(name, type, default) for the rest. Everything that walks the
// fields of a style is generated from this one list.
#define BRIX_STYLE_FIELDS(LAYOUT, PAINT)                                                                          \
  LAYOUT(display, Display, Display::Block)                                                                        \
  PAINT(visibility, Visibility, Visibility::Visible)                                                              \
  LAYOUT(overflow, Point<Overflow>, (Point<Overflow>{Overflow::Visible, Overflow::Visible}))                      \
  LAYOUT(scrollbar_width, AbsoluteLength, AbsoluteLength::pixels(0))                                              \
  PAINT(restrict_scroll_to_axis, bool, false)                                                                     \
  PAINT(allow_concurrent_scroll, bool, false)                                                                     \
  LAYOUT(position, Position, Position::Relative)                                                                  \
  LAYOUT(inset, Edges<Length>, Edges<Length>::all(Length::automatic()))                                           \
  LAYOUT(size, Size<Length>, (Size<Length>{Length::automatic(), Length::automatic()}))                            \
  LAYOUT(min_size, Size<Length>, (Size<Length>{Length::automatic(), Length::automatic()}))                        \
  LAYOUT(max_size, Size<Length>, (Size<Length>{Length::automatic(), Length::automatic()}))                        \
  LAYOUT(aspect_ratio, std::optional<float>, std::nullopt)                                                        \
  LAYOUT(margin, Edges<Length>, Edges<Length>::all(Length::pixels(0)))                                            \
  LAYOUT(padding, Edges<DefiniteLength>, Edges<DefiniteLength>::all(DefiniteLength::pixels(0)))                   \
  LAYOUT(border_widths, Edges<AbsoluteLength>, Edges<AbsoluteLength>::all(AbsoluteLength::pixels(0)))             \
  LAYOUT(align_items, std::optional<AlignItems>, std::nullopt)                                                    \
  LAYOUT(align_self, std::optional<AlignItems>, std::nullopt)                                                     \
  LAYOUT(align_content, std::optional<AlignContent>, std::nullopt)                                                \
  LAYOUT(justify_content, std::optional<AlignContent>, std::nullopt)                                              \
  LAYOUT(gap, Size<DefiniteLength>, (Size<DefiniteLength>{DefiniteLength::pixels(0), DefiniteLength::pixels(0)})) \
  LAYOUT(flex_direction, FlexDirection, FlexDirection::Row)                                                       \
  LAYOUT(flex_wrap, FlexWrap, FlexWrap::NoWrap)                                                                   \
  LAYOUT(flex_basis, Length, Length::automatic())                                                                 \
  LAYOUT(flex_grow, float, 0.0f)                                                                                  \
  LAYOUT(flex_shrink, float, 1.0f)                                                                                \
  PAINT(background, std::optional<Background>, std::nullopt)                                                      \
  PAINT(border_color, std::optional<Hsla>, std::nullopt)                                                          \
  PAINT(border_style, BorderStyle, BorderStyle::solid())                                                          \
  PAINT(corner_radii, Corners<AbsoluteLength>, Corners<AbsoluteLength>::all(AbsoluteLength::pixels(0)))           \
  PAINT(box_shadow, std::vector<BoxShadow>, {})                                                                   \
  PAINT(text, TextStyleRefinement, {})                                                                            \
  PAINT(mouse_cursor, std::optional<CursorStyle>, std::nullopt)                                                   \
  PAINT(opacity, std::optional<float>, std::nullopt)                                                              \
  LAYOUT(grid_cols, std::optional<GridTemplate>, std::nullopt)                                                    \
  LAYOUT(grid_rows, std::optional<GridTemplate>, std::nullopt)                                                    \
  LAYOUT(grid_location, std::optional<GridLocation>, std::nullopt)

// The slot a refinement keeps for a style field of type T: one optional value per leaf.
template <class T>
struct RefinementSlot {
  using type = std::optional<T>;
};
// Per-component slots, so a refinement can set one side, one axis or one corner.
template <class T>
struct RefinementSlot<Edges<T>> {
  using type = Edges<std::optional<T>>;
};
template <class T>
struct RefinementSlot<Size<T>> {
  using type = Size<std::optional<T>>;
};
template <class T>
struct RefinementSlot<Corners<T>> {
  using type = Corners<std::optional<T>>;
};
template <class T>
struct RefinementSlot<Point<T>> {
  using type = Point<std::optional<T>>;
};
// A field that is itself optional: a set slot makes it present; nothing makes it absent.
template <class T>
struct RefinementSlot<std::optional<T>> {
  using type = std::optional<T>;
};
// Text refinements merge field by field.
template <>
struct RefinementSlot<TextStyleRefinement> {
  using type = TextStyleRefinement;
};

class StyleRefinement;

// The resolved style of one element for one frame.
class Style {
 public:
#define BRIX_STYLE_FIELD(name, field_type, initial) field_type name = initial;
  BRIX_STYLE_FIELDS(BRIX_STYLE_FIELD, BRIX_STYLE_FIELD)
#undef BRIX_STYLE_FIELD

  Style();
  Style(const Style&);
  Style(Style&&) noexcept;
  Style& operator=(const Style&);
  Style& operator=(Style&&) noexcept;
  ~Style();

  // Every slot the refinement sets overwrites the field, or the one component of it.
  void refine(const StyleRefinement& refinement);

  // Paints an element's box: outer shadows, background, inset shadows, the content inside
  // the overflow clip under the style's text refinement, then the border over the content.
  void paint(const Bounds<Pixels>& bounds, ElementWindow& window, App& app,
             FunctionRef<void(ElementWindow&, App&)> content) const;

  // The layout engine's node style in device pixels (lengths rounded to whole device
  // pixels, exact halves toward zero).
  flexbox::Style to_node_style(float rem_size, float scale_factor) const;

  friend bool operator==(const Style&, const Style&);
};

// A partial style: every leaf of a Style as an optional slot.
class StyleRefinement {
 public:
#define BRIX_STYLE_SLOT(name, field_type, initial) RefinementSlot<field_type>::type name{};
  BRIX_STYLE_FIELDS(BRIX_STYLE_SLOT, BRIX_STYLE_SLOT)
#undef BRIX_STYLE_SLOT

  StyleRefinement();
  StyleRefinement(const StyleRefinement&);
  StyleRefinement(StyleRefinement&&) noexcept;
  StyleRefinement& operator=(const StyleRefinement&);
  StyleRefinement& operator=(StyleRefinement&&) noexcept;
  ~StyleRefinement();

  // Every slot `other` sets overwrites this one's; the text refinement is merged.
  void refine(const StyleRefinement& other);

  friend bool operator==(const StyleRefinement&, const StyleRefinement&);
};

}  // namespace brix
