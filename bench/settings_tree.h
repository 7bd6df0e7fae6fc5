/*
 * Builds the tree by value, from the leaves up: `root` calls the builders of the bar, rail and
 * page, which fill small flex boxes and move them into their parents. One `count`, passed by
 * reference through them all, goes up by one for each div made here. It is only added to, never
 * set, so a caller starts it at zero to read the size of one tree.
 */
#pragma once

// A settings-window-like element tree of about 2,000 divs, for the benchmarks that draw one: a
// title bar, a navigation rail, and a scrolling page of cards whose rows hold a label block and
// a switch. Text is not part of it: labels are boxes of their size.
#include <optional>

#include "framework/elements/div/div.h"

namespace brix::settings_tree {

// With these values `root` adds 2001 to `count`: 2 for itself and its body, 5 for the title bar,
// 73 for the rail (1 + 24 × 3) and 1921 for the page (1 + 30 × 64). A change here changes the load
// that is measured.
inline constexpr int kRailItems = 24;
inline constexpr int kCards = 30;
inline constexpr int kRowsPerCard = 10;

inline Background fill(float h, float s, float l, float a = 1) {
  Background b;
  b.solid = Hsla{h, s, l, a};
  return b;
}

// Sets the background alone, for the hover and active states of the rows, buttons and switches.
inline StyleRefinement tinted(float lightness) {
  StyleRefinement s;
  s.background = fill(0.6f, 0.1f, lightness);
  return s;
}

// A block standing where a line of text would be.
inline Div label(float width, float height, int& count) {
  ++count;
  Div d = div();
  d.style().size = {Length::pixels(width), Length::pixels(height)};
  d.style().background = fill(0, 0, 0.2f, 0.9f);
  d.style().corner_radii = Corners<std::optional<AbsoluteLength>>::all(AbsoluteLength::pixels(2));
  return d;
}

// The gap goes to both axes, though with a single unwrapped column only the vertical one shows.
inline Div column(float gap, int& count) {
  ++count;
  Div d = div();
  d.style().display = Display::Flex;
  d.style().flex_direction = FlexDirection::Column;
  d.style().gap = {DefiniteLength::pixels(gap), DefiniteLength::pixels(gap)};
  return d;
}

// Centres its children across the row; a caller that needs them at full height has to set
// `align_items` again, as `root` does for its body.
inline Div row(int& count) {
  ++count;
  Div d = div();
  d.style().display = Display::Flex;
  d.style().flex_direction = FlexDirection::Row;
  d.style().align_items = AlignItems::Center;
  return d;
}

inline Div title_bar(int& count) {
  Div bar = row(count);
  bar.style().size.height = Length::pixels(32);
  bar.style().padding.left = DefiniteLength::pixels(12);
  bar.style().background = fill(0.6f, 0.1f, 0.95f);
  Div title = label(120, 14, count);
  // The title takes the spare width, which pushes the three buttons to the right end.
  title.style().flex_grow = 1;
  bar.children().emplace_back(std::move(title));
  for (int i = 0; i < 3; ++i) {
    Div button = std::move(row(count).id(ElementId::named_integer("caption", i))).hover(tinted(0.85f));
    button.style().size = {Length::pixels(46), Length::pixels(32)};
    // The buttons get 1, 2 and 3; zero is not given to any of them.
    button.interactivity().window_control = static_cast<uint8_t>(i + 1);
    bar.children().emplace_back(std::move(button));
  }
  return bar;
}

inline Div rail(int& count) {
  Div rail = column(4, count);
  rail.style().size.width = Length::pixels(200);
  rail.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(8));
  rail.style().border_widths.right = AbsoluteLength::pixels(1);
  rail.style().border_color = Hsla{0, 0, 0.8f, 1};
  for (int i = 0; i < kRailItems; ++i) {
    Div item = std::move(row(count).id(ElementId::named_integer("rail", i))).hover(tinted(0.9f)).active(tinted(0.8f));
    item.style().gap.width = DefiniteLength::pixels(8);
    item.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(6));
    item.style().corner_radii = Corners<std::optional<AbsoluteLength>>::all(AbsoluteLength::pixels(6));
    item.style().mouse_cursor = CursorStyle{1};
    // The handler does nothing, but gives the item a click listener. The call consumes the item,
    // so its result is assigned back before the children are added.
    item = std::move(item).on_click([](const ClickEvent&, ElementWindow&, App&) {});
    item.children().emplace_back(label(16, 16, count));
    // Widths run from 60 for the first item to 175 for the last (60 + 23 × 5).
    item.children().emplace_back(label(static_cast<float>(60 + i * 5), 14, count));
    rail.children().emplace_back(std::move(item));
  }
  return rail;
}

// A switch: a rounded track with a knob, clickable by its id.
inline Div toggle(uint64_t id, bool on, int& count) {
  Div track = std::move(row(count).id(ElementId::named_integer("switch", id))).hover(tinted(0.7f));
  // The height of 20 is the knob's 16 plus 2 of padding on either side, and the radius of 10 is
  // half of it; change these together.
  track.style().size = {Length::pixels(40), Length::pixels(20)};
  track.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(2));
  track.style().corner_radii = Corners<std::optional<AbsoluteLength>>::all(AbsoluteLength::pixels(10));
  track.style().background = on ? fill(0.58f, 0.8f, 0.45f) : fill(0, 0, 0.75f);
  // The knob has no position of its own: the end it is packed against shows the state.
  track.style().justify_content = on ? AlignContent::FlexEnd : AlignContent::FlexStart;
  track = std::move(track).on_click([](const ClickEvent&, ElementWindow&, App&) {});
  Div knob = label(16, 16, count);
  // Replaces the dark fill and the 2-pixel corners that `label` gave; 8 is half the knob's side,
  // which makes it a circle.
  knob.style().background = fill(0, 0, 1);
  knob.style().corner_radii = Corners<std::optional<AbsoluteLength>>::all(AbsoluteLength::pixels(8));
  knob.style().box_shadow = {BoxShadow{Hsla{0, 0, 0, 0.3f}, {Pixels(0), Pixels(1)}, Pixels(2), Pixels(0), false}};
  track.children().emplace_back(std::move(knob));
  return track;
}

inline Div setting_row(int card, int index, int& count) {
  // Numbers the rows through the whole page: card 2, row 3 gives 23, and the last row 299. This
  // stays unique only while `index` is below `kRowsPerCard`. The switch takes the same number
  // under another name.
  const uint64_t id = static_cast<uint64_t>(card * kRowsPerCard + index);
  Div r = std::move(row(count).id(ElementId::named_integer("row", id))).hover(tinted(0.97f));
  r.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(10));
  r.style().gap.width = DefiniteLength::pixels(12);
  // The line between rows is the lower one's top border, so the first row has none.
  r.style().border_widths.top = AbsoluteLength::pixels(index == 0 ? 0 : 1);
  r.style().border_color = Hsla{0, 0, 0.9f, 1};
  Div text = column(4, count);
  text.style().flex_grow = 1;
  // The multiplier and remainder spread the widths without randomness, so each run lays out the
  // same tree: rows 0, 1 and 4 get 100, 137 and 128. Only `index` counts, so the cards' rows are
  // alike.
  text.children().emplace_back(label(static_cast<float>(100 + (index * 37) % 120), 14, count));
  text.children().emplace_back(label(static_cast<float>(200 + (index * 53) % 160), 12, count));
  r.children().emplace_back(std::move(text));
  // Rows 0, 3, 6 and 9 are on, four of each card's ten.
  r.children().emplace_back(toggle(id, index % 3 == 0, count));
  return r;
}

// Makes 64 divs: the card, a header of 3, and ten rows of 6.
inline Div card(int index, int& count) {
  Div c = column(0, count);
  c.style().background = fill(0, 0, 1);
  c.style().border_widths = Edges<std::optional<AbsoluteLength>>::all(AbsoluteLength::pixels(1));
  c.style().border_color = Hsla{0, 0, 0.85f, 1};
  c.style().corner_radii = Corners<std::optional<AbsoluteLength>>::all(AbsoluteLength::pixels(8));
  c.style().box_shadow = {BoxShadow{Hsla{0, 0, 0, 0.08f}, {Pixels(0), Pixels(2)}, Pixels(6), Pixels(0), false}};
  // Clips the rows to the card, whose own corners are round while the rows' are square.
  c.style().overflow = {Overflow::Hidden, Overflow::Hidden};
  Div header = column(2, count);
  header.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(12));
  header.children().emplace_back(label(static_cast<float>(140 + index % 5 * 20), 16, count));
  header.children().emplace_back(label(260, 12, count));
  c.children().emplace_back(std::move(header));
  for (int i = 0; i < kRowsPerCard; ++i) c.children().emplace_back(setting_row(index, i, count));
  return c;
}

// The page of cards, with `first` above them when given.
inline Div page(int& count, std::optional<AnyElement> first = std::nullopt) {
  Div p = std::move(column(16, count).id("page"));
  // Goes in before the cards to come first; it is moved out of the optional and not added to
  // `count`.
  if (first) p.children().emplace_back(std::move(*first));
  p.style().flex_grow = 1;
  p.style().padding = Edges<std::optional<DefiniteLength>>::all(DefiniteLength::pixels(24));
  p.style().overflow = {Overflow::Hidden, Overflow::Scroll};
  for (int i = 0; i < kCards; ++i) p.children().emplace_back(card(i, count));
  return p;
}

// The whole window's tree at 1280 × 800, `first` at the top of its page.
inline Div root(int& count, std::optional<AnyElement> first = std::nullopt) {
  Div root = column(0, count);
  root.style().size = {Length::pixels(1280), Length::pixels(800)};
  root.style().background = fill(0.6f, 0.1f, 0.97f);
  Div body = row(count);
  body.style().flex_grow = 1;
  // Overrides the centring of `row`, so that the rail and the page fill the body's height.
  body.style().align_items = AlignItems::Stretch;
  body.children().emplace_back(rail(count));
  body.children().emplace_back(page(count, std::move(first)));
  root.children().emplace_back(title_bar(count));
  root.children().emplace_back(std::move(body));
  return root;
}

}  // namespace brix::settings_tree
