#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/flexbox/geometry.h"

namespace flexbox {

// A length in pixels, a percentage of the containing block (0.5 is half), or automatic.
struct Dimension {
  enum class Kind : uint8_t { Length, Percent, Auto };
  Kind kind = Kind::Auto;
  float value = 0;

  static constexpr Dimension length(float v) { return {Kind::Length, v}; }
  static constexpr Dimension percent(float fraction) { return {Kind::Percent, fraction}; }
  static constexpr Dimension automatic() { return {Kind::Auto, 0}; }
  bool is_auto() const { return kind == Kind::Auto; }
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

enum class Display : uint8_t { Block, Flex, Grid, None };
enum class Overflow : uint8_t { Visible, Clip, Hidden, Scroll };
enum class Position : uint8_t { Relative, Absolute };
enum class AlignItems : uint8_t { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignContent : uint8_t {
  Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };
// Which way grid auto-placement fills the grid, and whether it goes back to fill holes.
enum class GridAutoFlow : uint8_t { Row, Column, RowDense, ColumnDense };

// The lower bound of a grid track: minmax(<this>, ...).
struct MinTrackSize {
  enum class Kind : uint8_t { Length, Percent, MinContent, MaxContent, Auto };
  Kind kind = Kind::Auto;
  float value = 0;
  friend bool operator==(const MinTrackSize&, const MinTrackSize&) = default;
};

// The upper bound of a grid track: minmax(..., <this>); Fraction is the fr unit.
struct MaxTrackSize {
  enum class Kind : uint8_t { Length, Percent, Fraction, MinContent, MaxContent, Auto };
  Kind kind = Kind::Auto;
  float value = 0;
  friend bool operator==(const MaxTrackSize&, const MaxTrackSize&) = default;
};

struct TrackSize {
  MinTrackSize min;
  MaxTrackSize max;
  friend bool operator==(const TrackSize&, const TrackSize&) = default;
};

// repeat(count, track); a single track is a repetition of one.
struct TrackRepeat {
  uint16_t count = 1;
  TrackSize track;
  friend bool operator==(const TrackRepeat&, const TrackRepeat&) = default;
};

// One end of a grid item's placement: automatic, a line number (1-based, negative counts
// from the end of the explicit grid) or a span of tracks.
struct GridLine {
  enum class Kind : uint8_t { Auto, Line, Span };
  Kind kind = Kind::Auto;
  int16_t value = 0;

  static constexpr GridLine automatic() { return {Kind::Auto, 0}; }
  static constexpr GridLine line(int16_t n) { return {Kind::Line, n}; }
  static constexpr GridLine span(int16_t n) { return {Kind::Span, n}; }
  friend bool operator==(const GridLine&, const GridLine&) = default;
};

struct GridPlacement {
  GridLine start;
  GridLine end;
  friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

// The style of one node. Every box is sized as its border box (box-sizing: border-box).
struct Style {
  // Small fields first and the edges next: layout reads these together for every box.
  Display display = Display::Block;
  Position position = Position::Relative;
  Point<Overflow> overflow{Overflow::Visible, Overflow::Visible};
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  std::optional<AlignItems> align_items;
  std::optional<AlignItems> align_self;
  std::optional<AlignContent> align_content;
  std::optional<AlignContent> justify_content;
  // Alignment of grid items across their area's width (unset is normal: stretched), and of
  // absolutely positioned boxes between their left and right insets.
  std::optional<AlignItems> justify_items;
  std::optional<AlignItems> justify_self;
  GridAutoFlow grid_auto_flow = GridAutoFlow::Row;
  float scrollbar_width = 0;
  float flex_grow = 0;
  float flex_shrink = 1;
  std::optional<float> aspect_ratio;  // width / height
  Edges<Dimension> margin{Dimension::length(0), Dimension::length(0), Dimension::length(0),
                          Dimension::length(0)};
  Edges<Dimension> padding{Dimension::length(0), Dimension::length(0), Dimension::length(0),
                           Dimension::length(0)};
  Edges<Dimension> border{Dimension::length(0), Dimension::length(0), Dimension::length(0),
                          Dimension::length(0)};
  Size<Dimension> size{Dimension::automatic(), Dimension::automatic()};
  Size<Dimension> min_size{Dimension::automatic(), Dimension::automatic()};
  Size<Dimension> max_size{Dimension::automatic(), Dimension::automatic()};
  Dimension flex_basis = Dimension::automatic();
  Edges<Dimension> inset{Dimension::automatic(), Dimension::automatic(), Dimension::automatic(),
                         Dimension::automatic()};
  Size<Dimension> gap{Dimension::length(0), Dimension::length(0)};  // column gap, row gap
  std::vector<TrackRepeat> grid_template_rows;
  std::vector<TrackRepeat> grid_template_columns;
  // The sizes implicit tracks take in turn (auto when empty).
  std::vector<TrackSize> grid_auto_rows;
  std::vector<TrackSize> grid_auto_columns;
  GridPlacement grid_row;
  GridPlacement grid_column;

  friend bool operator==(const Style&, const Style&) = default;
};

}  // namespace flexbox
