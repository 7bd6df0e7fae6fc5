/*
 * Checks the conversion of styles to flexbox node styles and the fingerprints that stand for its
 * inputs. The first tests compare converted lengths, borders and grid settings with values worked
 * out by hand, mostly at a rem size of 16 and a scale of 1 so that rounding is easy to follow. The
 * later ones treat the fingerprint as a set of promises: paint fields leave it alone, each listed
 * layout change gives a new value, and the remembering StyleFingerprints agrees with the plain
 * function.
 */
#include "framework/layout/node_style.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace brix {
namespace {

using flexbox::Dimension;

TEST(NodeStyleTest, LengthsBecomeWholeDevicePixelsWithHalvesTowardZero) {
  struct Case {
    Length width;
    float rem;
    float scale;
    Dimension node;
  };
  // The 10.3 case shows that scaling comes before rounding: 10.3 times 1.5 is 15.45, which gives
  // 15, while rounding first would give 10 and then 15 only by way of a second rounding. The
  // fraction keeps its 0.5 although both the rem size and the scale differ from the other cases.
  for (const Case& c : {Case{Length::pixels(10.5f), 16, 1, Dimension::length(10)},
                        Case{Length::pixels(10.51f), 16, 1, Dimension::length(11)},
                        Case{Length::pixels(10), 16, 1.5f, Dimension::length(15)},
                        Case{Length::pixels(10.3f), 16, 1.5f, Dimension::length(15)},
                        Case{Length::rems(2), 16, 2, Dimension::length(64)},
                        Case{Length::fraction(0.5f), 20, 3, Dimension::percent(0.5f)},
                        Case{Length::automatic(), 16, 2, Dimension::automatic()}}) {
    Style style;
    style.size.width = c.width;
    EXPECT_EQ(style.to_node_style(c.rem, c.scale).size.width, c.node) << fmt::format("{} at {}", c.width, c.scale);
  }
  // Halves go toward zero on the negative side too, so -3.5 becomes -3 and not -4, while -3.6 is
  // past the half and becomes -4.
  Style margins;
  margins.margin.left = Length::pixels(-3.5f);
  margins.margin.right = Length::pixels(-3.6f);
  flexbox::Style node = margins.to_node_style(16, 1);
  EXPECT_EQ(node.margin.left, Dimension::length(-3));
  EXPECT_EQ(node.margin.right, Dimension::length(-4));
}

TEST(NodeStyleTest, BordersThatAreNotZeroTakeAtLeastOneDevicePixel) {
  Style style;
  // In the order top, right, bottom, left: 0.2 rounds to 0 and is raised to 1, an exact 0 stays 0,
  // -2 is clamped to 0 and then raised to 1, and half a rem of 16 is 8.
  style.border_widths = {AbsoluteLength::pixels(0.2f), AbsoluteLength::pixels(0), AbsoluteLength::pixels(-2),
                         AbsoluteLength::rems(0.5f)};
  style.scrollbar_width = AbsoluteLength::pixels(-2.5f);
  flexbox::Style node = style.to_node_style(16, 1);
  EXPECT_EQ(node.border, (flexbox::Edges<Dimension>{Dimension::length(1), Dimension::length(0), Dimension::length(1),
                                                    Dimension::length(8)}));
  // The scrollbar width goes through rounding alone, so it may stay negative: -2.5 has its half
  // taken toward zero.
  EXPECT_EQ(node.scrollbar_width, -2);
}

TEST(NodeStyleTest, GridTemplatesAndPlacements) {
  Style style;
  // Without a template there are no tracks at all, and without a location the row lines equal the
  // library's default placement.
  EXPECT_TRUE(style.to_node_style(16, 1).grid_template_columns.empty());
  EXPECT_EQ(style.to_node_style(16, 1).grid_row, flexbox::GridPlacement{});
  style.grid_cols = GridTemplate{3, GridTemplate::Kind::Fraction};
  style.grid_rows = GridTemplate{2, GridTemplate::Kind::ZeroMaxContent};
  // Covers each placement kind in one location, with a negative line that must keep its sign and
  // an empty column end that must come out as automatic.
  style.grid_location =
      GridLocation{{GridPlacement::Kind::Line, 2}, {GridPlacement::Kind::Span, 2}, {GridPlacement::Kind::Line, -1}, {}};
  flexbox::Style node = style.to_node_style(16, 1);
  using Min = flexbox::MinTrackSize;
  using Max = flexbox::MaxTrackSize;
  // Three columns are one repeat with a count of 3, not three entries. The size is asserted first
  // because the next check indexes the list.
  ASSERT_EQ(node.grid_template_columns.size(), 1u);
  EXPECT_EQ(node.grid_template_columns[0],
            (flexbox::TrackRepeat{3, {{Min::Kind::Length, 0}, {Max::Kind::Fraction, 1}}}));
  EXPECT_EQ(node.grid_template_rows[0],
            (flexbox::TrackRepeat{2, {{Min::Kind::Length, 0}, {Max::Kind::MaxContent, 0}}}));
  EXPECT_EQ(node.grid_row, (flexbox::GridPlacement{flexbox::GridLine::line(2), flexbox::GridLine::span(2)}));
  EXPECT_EQ(node.grid_column, (flexbox::GridPlacement{flexbox::GridLine::line(-1), flexbox::GridLine::automatic()}));
}

TEST(NodeStyleTest, FingerprintCoversLayoutFieldsRemSizeAndScaleOnly) {
  Style style;
  uint64_t base = style_fingerprint(style, 16, 1);
  // A separately built default style must hash alike, so the fingerprint may depend on field
  // values but not on which object holds them.
  EXPECT_EQ(style_fingerprint(Style{}, 16, 1), base);
  EXPECT_NE(style_fingerprint(style, 16, 2), base);
  EXPECT_NE(style_fingerprint(style, 15, 1), base);

  // Sets several paint fields at once; if one of them were moved to the layout side of the field
  // list, the equality below would fail.
  Style painted = style;
  painted.background = Background{};
  painted.background->solid = Hsla{0.1f, 1, 0.5f, 1};
  painted.visibility = Visibility::Hidden;
  painted.opacity = 0.5f;
  painted.corner_radii.top_left = AbsoluteLength::pixels(4);
  EXPECT_EQ(style_fingerprint(painted, 16, 1), base);

  // 10.2 and 10.4 both round to 10 at scale 1, so their node styles are equal while their
  // fingerprints differ. Equal fingerprints are meant to imply equal conversions, not the other
  // way round.
  Style wider = style;
  wider.size.width = Length::pixels(10.2f);
  Style narrower = style;
  narrower.size.width = Length::pixels(10.4f);
  EXPECT_NE(style_fingerprint(wider, 16, 1), base);
  EXPECT_NE(style_fingerprint(wider, 16, 1), style_fingerprint(narrower, 16, 1));
  EXPECT_EQ(wider.to_node_style(16, 1), narrower.to_node_style(16, 1));
  // A basis of zero pixels has to count as a change from the default, even though its number is
  // zero.
  Style auto_pixels = style;
  auto_pixels.flex_basis = Length::pixels(0);
  EXPECT_NE(style_fingerprint(auto_pixels, 16, 1), base);
}

// Each change of one layout input, on every field and at every place a packed input may
// fall, gives a fingerprint of its own: no two inputs share bits.
TEST(NodeStyleTest, EveryLayoutInputChangesTheFingerprintInItsOwnWay) {
  using Change = void (*)(Style&);
  using Kind = GridPlacement::Kind;
  // Several entries differ from the default, or from each other, in a single packed part. An
  // aspect ratio of 0.0, an empty GridTemplate and an empty GridLocation change just the presence
  // bit, because an absent value is packed as a default one. The column ends with Span 1 and Line
  // -1 share a field but differ in kind and value. A new layout field should get an entry here.
  const Change changes[] = {
      [](Style& s) { s.display = Display::Grid; },
      [](Style& s) { s.overflow.x = Overflow::Scroll; },
      [](Style& s) { s.overflow.y = Overflow::Scroll; },
      [](Style& s) { s.scrollbar_width = AbsoluteLength::pixels(3); },
      [](Style& s) { s.scrollbar_width = AbsoluteLength::rems(0); },
      [](Style& s) { s.position = Position::Absolute; },
      [](Style& s) { s.inset.top = Length::pixels(1); },
      [](Style& s) { s.inset.left = Length::pixels(1); },
      [](Style& s) { s.size.width = Length::rems(1); },
      [](Style& s) { s.size.width = Length::pixels(1); },
      [](Style& s) { s.size.height = Length::fraction(1); },
      [](Style& s) { s.min_size.width = Length::pixels(1); },
      [](Style& s) { s.max_size.height = Length::pixels(1); },
      [](Style& s) { s.aspect_ratio = 0.0f; },
      [](Style& s) { s.aspect_ratio = 1.0f; },
      [](Style& s) { s.margin.bottom = Length::pixels(-1); },
      [](Style& s) { s.padding.right = DefiniteLength::pixels(1); },
      [](Style& s) { s.border_widths.top = AbsoluteLength::pixels(1); },
      [](Style& s) { s.border_widths.left = AbsoluteLength::pixels(1); },
      [](Style& s) { s.align_items = AlignItems::Start; },
      [](Style& s) { s.align_self = AlignItems::Start; },
      [](Style& s) { s.align_content = AlignContent::Start; },
      [](Style& s) { s.justify_content = AlignContent::Start; },
      [](Style& s) { s.justify_content = AlignContent::SpaceAround; },
      [](Style& s) { s.gap.height = DefiniteLength::pixels(1); },
      [](Style& s) { s.flex_direction = FlexDirection::ColumnReverse; },
      [](Style& s) { s.flex_wrap = FlexWrap::Wrap; },
      [](Style& s) { s.flex_basis = Length::pixels(1); },
      [](Style& s) { s.flex_grow = 1; },
      [](Style& s) { s.flex_shrink = 0; },
      [](Style& s) { s.grid_rows = GridTemplate{}; },
      [](Style& s) {
        s.grid_rows = GridTemplate{1, GridTemplate::Kind::Fraction};
      },
      [](Style& s) {
        s.grid_cols = GridTemplate{1, GridTemplate::Kind::Fraction};
      },
      [](Style& s) {
        s.grid_cols = GridTemplate{0, GridTemplate::Kind::ZeroMaxContent};
      },
      [](Style& s) { s.grid_location = GridLocation{}; },
      [](Style& s) {
        s.grid_location = GridLocation{.row_start = {Kind::Line, 1}};
      },
      [](Style& s) {
        s.grid_location = GridLocation{.row_end = {Kind::Line, 1}};
      },
      [](Style& s) {
        s.grid_location = GridLocation{.column_end = {Kind::Span, 1}};
      },
      [](Style& s) {
        s.grid_location = GridLocation{.column_end = {Kind::Line, -1}};
      },
  };
  // Index 0 holds the default style's fingerprint, so change i is found at i + 1 in the loops
  // below.
  std::vector<uint64_t> seen{style_fingerprint(Style{}, 16, 1)};
  for (size_t i = 0; i < std::size(changes); ++i) {
    Style style;
    changes[i](style);
    uint64_t fingerprint = style_fingerprint(style, 16, 1);
    // Compares with all the fingerprints before it, not just the default, so two changes that
    // landed on the same bits would be caught.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), fingerprint), 0) << "change " << i;
    EXPECT_EQ(style_fingerprint(style, 16, 1), fingerprint) << "change " << i;
    seen.push_back(fingerprint);
  }

  // Fingerprinted one after another, as neighbours and their parents are, each change, the
  // unchanged style again, and each at another rem size and scale, give their own fingerprints.
  StyleFingerprints fingerprints;
  // The order of calls drives both remembered places. The second call can be answered from the
  // newest entry; the calls at scale 2 and rem size 15 change one input at a time and push the
  // first entry out. The default style then replaces the entry for 16 and 2, which leaves the one
  // for 15 and 2 as the older, and the last call can find it there. `fingerprints` lives across
  // iterations, so entries of the previous change are still present when the next begins.
  for (size_t i = 0; i < std::size(changes); ++i) {
    Style style;
    changes[i](style);
    EXPECT_EQ(fingerprints.of(style, 16, 1), seen[i + 1]) << "change " << i;
    EXPECT_EQ(fingerprints.of(style, 16, 1), seen[i + 1]) << "change " << i << " again";
    EXPECT_EQ(fingerprints.of(style, 16, 2), style_fingerprint(style, 16, 2)) << "change " << i;
    EXPECT_EQ(fingerprints.of(style, 15, 2), style_fingerprint(style, 15, 2)) << "change " << i;
    EXPECT_EQ(fingerprints.of(Style{}, 16, 1), seen[0]) << "after change " << i;
    EXPECT_EQ(fingerprints.of(style, 15, 2), style_fingerprint(style, 15, 2)) << "change " << i << " between";
  }
}

}  // namespace
}  // namespace brix
