/*
 * Drives a select as a user would, with clicks, keys, typed text and focus changes in a test
 * window, and checks the state, the highlighted row, the focus and the confirms that come out. The
 * fixture redraws the page from its own fields (`top`, `disabled`, `state`), so a test changes a
 * field or the state and draws again to see the effect. Positions come from what was last drawn:
 * the select's box from its recorded anchor, the rows from the list's scroll handle. A test
 * therefore has to open the drop-down before it asks for a row or types.
 */
#include "kit/select/select.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/window.h"
#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

struct Choice {
  brix::SharedString label;
  uint64_t value = 0;
};

using State = SelectState<Choice>;

std::vector<Choice> choices(std::initializer_list<const char*> labels, uint64_t first = 0) {
  std::vector<Choice> out;
  for (const char* label : labels) out.push_back({brix::SharedString(label), first++});
  return out;
}

// A select in a test window and the confirms it emitted.
// The select stands `top` px down the 800 x 600 window, beside a box that takes the focus.
struct SelectFixture {
  // `top` is set before the window is built, because the window's first frame already pads the
  // page by it.
  explicit SelectFixture(float start_top = 20)
      : top(start_top), window([this](brix::Window& window, brix::App& app) -> brix::AnyElement {
          brix::Div page = brix::div();
          page.style().padding.top = brix::DefiniteLength::pixels(top);
          page.style().padding.left = brix::DefiniteLength::pixels(20);
          // This also guards `other_focus` below, which is read without a check of its own: it is
          // filled before the state and emptied after it.
          if (!state) return brix::AnyElement(std::move(page));
          brix::Div other = brix::div().id("other").track_focus(*other_focus);
          other.style().size.width = brix::Length::pixels(40);
          other.style().size.height = brix::Length::pixels(20);
          return brix::AnyElement(
              std::move(page)
                  .child(Select(*state).width(brix::Pixels(160)).disabled(disabled).render(window, app))
                  .child(brix::AnyElement(std::move(other))));
        }) {
    window.in_window([&](brix::Window& w, brix::App& app) {
      // A focus handle needs the window's focus map, so it can't be made before the window. It
      // comes before `state`, since a page with a state reads it.
      other_focus.emplace(w.focus_map());
      state = app.new_entity<State>([&](brix::Context<State>& cx) { return State(w, cx); });
      subscription = app.subscribe<SelectEvent>(
          *state, [this](brix::Entity<State>, const SelectEvent& event, brix::App&) { events.push_back(event); });
    });
    window.draw();
  }
  ~SelectFixture() {
    // The handles go while the window still stands, as the members before it would otherwise
    // outlive it. `state` goes before `other_focus`, so no page is built with a state but no
    // handle.
    subscription = brix::Subscription();
    state.reset();
    other_focus.reset();
  }

  void fill(std::vector<Choice> items) {
    update([&](State& s, brix::Window& w, brix::Context<State>& cx) { s.set_items(std::move(items), w, cx); });
  }
  brix::Bounds<brix::Pixels> box() { return select().anchor(); }
  // Clicks 10 px in from the left edge at half height. With `top` at 20, the left padding of 20
  // and a 32 px high box, that is the point (30, 36).
  void click_select() {
    brix::Bounds<brix::Pixels> b = box();
    window.click(b.origin.x.value + 10, b.origin.y.value + b.size.height.value / 2);
  }
  const ListState<Choice>& list() {
    brix::AppMut app = window.test.borrow();
    return app->read_entity(app->read_entity(*state).list());
  }
  // Indexes into the full item list, not row positions: "r" may leave items 0, 2 and 3 in rows 0,
  // 1 and 2.
  std::vector<size_t> shown() { return list().model().matches(); }
  // Also an index into the full item list, so moving down one row can raise it by more than one.
  std::optional<size_t> highlighted() { return list().model().highlighted_item(); }
  // A row's bounds as the last frame laid it out.
  brix::Bounds<brix::Pixels> row(size_t index) {
    std::optional<brix::Bounds<brix::Pixels>> bounds = list().scroll_handle().bounds_for_item(index);
    EXPECT_TRUE(bounds) << "row " << index;
    // A missing row fails the test above, and the empty bounds let the test run on instead of
    // throwing here.
    return bounds.value_or(brix::Bounds<brix::Pixels>{});
  }
  brix::Point<brix::Pixels> centre(brix::Bounds<brix::Pixels> b) {
    return {b.origin.x + b.size.width * 0.5f, b.origin.y + b.size.height * 0.5f};
  }
  void click_at(brix::Point<brix::Pixels> p) { window.click(p.x.value, p.y.value); }
  void type(std::string_view text) {
    // A failed ASSERT leaves only this helper, not the test that called it. It also requires a
    // function that returns void.
    ASSERT_TRUE(window.native->input_handler) << "the query holds the focus";
    // With no range given the text goes in at the caret, so "r" and then "e" make the query "re".
    window.native->input_handler->replace_text_in_range(std::nullopt, text);
    window.draw();
  }
  std::vector<std::optional<uint64_t>> confirmed() {
    std::vector<std::optional<uint64_t>> values;
    for (const SelectEvent& event : events) values.push_back(std::get<select_event::Confirm>(event).value);
    return values;
  }
  // Compares focus ids inside the window, since the focused id is the window's and the handle is
  // the state's.
  bool select_focused() {
    bool focused = false;
    window.in_window([&](brix::Window& w, brix::App& app) {
      focused = w.focused_id() == app.read_entity(*state).focus_handle().id();
    });
    return focused;
  }

  template <class F>
  void update(F&& f) {
    window.in_window([&](brix::Window& w, brix::App& app) {
      app.update_entity(*state, [&](State& select, brix::Context<State>& cx) { f(select, w, cx); });
    });
    window.draw();
  }
  const State& select() {
    // The borrow ends on return, while the reference points into the entity: read from it at once
    // rather than keep it across an update.
    brix::AppMut app = window.test.borrow();
    return app->read_entity(*state);
  }

  // Before the window, whose first frame reads them.
  std::optional<brix::Entity<State>> state;
  std::optional<brix::FocusHandle> other_focus;
  bool disabled = false;
  float top;
  testing::ControlWindow window;
  brix::Subscription subscription;
  std::vector<SelectEvent> events;
};

TEST(SelectStateTest, StartsEmptyWithNothingSelected) {
  SelectFixture f;
  EXPECT_TRUE(f.select().items().empty());
  EXPECT_EQ(f.select().selected_index(), std::nullopt);
  EXPECT_EQ(f.select().selected_value(), std::nullopt);
  EXPECT_FALSE(f.select().is_open());
}

TEST(SelectStateTest, SettingAnIndexTakesItsValue) {
  SelectFixture f;
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) {
    s.set_items(choices({"a", "b", "c"}, 10), w, cx);
    s.set_selected_index(1, w, cx);
  });
  EXPECT_EQ(f.select().selected_index(), 1u);
  EXPECT_EQ(f.select().selected_value(), 11u);
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) { s.set_selected_index(3, w, cx); });
  EXPECT_EQ(f.select().selected_index(), std::nullopt) << "past the end selects nothing";
  EXPECT_EQ(f.select().selected_value(), std::nullopt);
}

TEST(SelectStateTest, NewItemsKeepTheSelectionByValue) {
  // Each case starts from "b" selected at index 1 with value 11. The items are matched by value,
  // not label: "B" with 11 keeps the selection, while a list of 10 and 12 clears both index and
  // value.
  struct Case {
    const char* name;
    std::vector<Choice> items;
    std::optional<size_t> index;
    std::optional<uint64_t> value;
  } cases[] = {
      {"the value moved", {{"x", 9}, {"b", 11}}, 1, 11},
      {"the value stayed", {{"a", 10}, {"B", 11}, {"c", 12}}, 1, 11},
      {"the value went", {{"a", 10}, {"c", 12}}, std::nullopt, std::nullopt},
      {"no items", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so no selection carries over from the one before.
    SelectFixture f;
    f.update([&](State& s, brix::Window& w, brix::Context<State>& cx) {
      s.set_items(choices({"a", "b", "c"}, 10), w, cx);
      s.set_selected_index(1, w, cx);
      s.set_items(c.items, w, cx);
    });
    EXPECT_EQ(f.select().selected_index(), c.index) << c.name;
    EXPECT_EQ(f.select().selected_value(), c.value) << c.name;
  }
}

TEST(SelectTest, AClickOpensTheDropDownBelowWithTheQueryFocused) {
  SelectFixture f;
  f.fill(choices({"Least shown first", "Newest to oldest", "Random"}));
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) { s.set_selected_index(2, w, cx); });
  f.click_select();
  ASSERT_TRUE(f.select().is_open());
  EXPECT_EQ(f.highlighted(), 2u) << "opens on the selected item";
  EXPECT_NE(f.window.native->input_handler, nullptr) << "the query takes what is typed";
  brix::Bounds<brix::Pixels> first = f.row(0);
  EXPECT_GT(first.origin.y.value, (f.box().origin.y + f.box().size.height).value) << "below the select";
  // The press lands on the select, which the drop-down's outside-press check leaves alone, so the
  // click's own toggle is what closes it.
  f.click_select();
  EXPECT_FALSE(f.select().is_open()) << "a second click closes it";
  EXPECT_TRUE(f.select_focused());
  EXPECT_TRUE(f.events.empty());
}

TEST(SelectTest, WithoutRoomBelowTheDropDownOpensAbove) {
  // The box spans 560 to 592 in a window 600 px high. The 8 px below can't hold the drop-down, so
  // its last row must end at or above 560 while its first row stays inside the window.
  SelectFixture f(560);
  f.fill(choices({"a", "b", "c", "d"}));
  f.click_select();
  ASSERT_TRUE(f.select().is_open());
  brix::Bounds<brix::Pixels> last = f.row(3);
  EXPECT_LE((last.origin.y + last.size.height).value, f.box().origin.y.value);
  EXPECT_GE(f.row(0).origin.y.value, 0);
}

TEST(SelectTest, TypingFiltersAndTheKeysChooseAmongTheMatches) {
  SelectFixture f;
  f.fill(choices({"Least shown first", "Newest to oldest", "Random", "Remember per designer"}, 0));
  f.click_select();
  f.type("r");
  // "r" is in "first", "Random" and "Remember per designer", but not in "Newest to oldest". Adding
  // "e" leaves only "Remember per designer".
  EXPECT_EQ(f.shown(), (std::vector<size_t>{0, 2, 3}));
  EXPECT_EQ(f.highlighted(), 0u);
  f.type("e");
  EXPECT_EQ(f.shown(), (std::vector<size_t>{3}));
  // Backspace is not one of the list's keys, so it reaches the query and the matches of "r" come
  // back.
  f.window.key("backspace");
  EXPECT_EQ(f.shown(), (std::vector<size_t>{0, 2, 3}));
  // The keys step through the matches, 0 to 2 to 3, and skip item 1, which the query hides.
  f.window.key("down");
  f.window.key("down");
  EXPECT_EQ(f.highlighted(), 3u);
  f.window.key("down");
  EXPECT_EQ(f.highlighted(), 3u) << "stops at the end";
  f.window.key("home");
  EXPECT_EQ(f.highlighted(), 0u);
  f.window.key("end");
  f.window.key("up");
  EXPECT_EQ(f.highlighted(), 2u);
  f.window.key("enter");
  EXPECT_FALSE(f.select().is_open());
  EXPECT_EQ(f.select().selected_index(), 2u);
  // The values start at 0 here, so the confirmed value 2 is also the index of "Random".
  EXPECT_EQ(f.confirmed(), (std::vector<std::optional<uint64_t>>{2}));
  EXPECT_TRUE(f.select_focused()) << "the focus comes back to the select";
}

TEST(SelectTest, EnterWithNoMatchConfirmsNoItemAndKeepsTheSelection) {
  SelectFixture f;
  f.fill(choices({"a", "b"}, 5));
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) { s.set_selected_index(1, w, cx); });
  f.click_select();
  f.type("zz");
  EXPECT_TRUE(f.shown().empty());
  f.window.key("enter");
  // The confirm is still sent, with no value, and the item chosen before, "b" with value 6, stays
  // selected.
  EXPECT_EQ(f.confirmed(), (std::vector<std::optional<uint64_t>>{std::nullopt}));
  EXPECT_EQ(f.select().selected_value(), 6u);
  EXPECT_FALSE(f.select().is_open());
}

TEST(SelectTest, EscapeClosesWithoutConfirmingAndTheNextOpeningClearsTheQuery) {
  SelectFixture f;
  f.fill(choices({"a", "b", "c"}));
  f.click_select();
  f.type("b");
  f.window.key("escape");
  EXPECT_FALSE(f.select().is_open());
  EXPECT_TRUE(f.events.empty());
  EXPECT_TRUE(f.select_focused());
  // Escape gave the focus back to the select, so this Enter goes to the closed select and not to
  // the list.
  f.window.key("enter");
  ASSERT_TRUE(f.select().is_open()) << "Enter on the focused select opens it";
  // Opening resets the list, so the "b" typed earlier no longer filters.
  EXPECT_EQ(f.shown(), (std::vector<size_t>{0, 1, 2}));
  f.window.key("escape");
  f.window.key("down");
  EXPECT_TRUE(f.select().is_open()) << "and so does Down";
}

TEST(SelectTest, ThePointerHighlightsAndAClickChooses) {
  SelectFixture f;
  f.fill(choices({"a", "b", "c"}, 20));
  f.click_select();
  // The row's centre has to be read while the drop-down is open, from the frame that laid it out.
  brix::Point<brix::Pixels> second = f.centre(f.row(1));
  f.window.move(second.x.value, second.y.value);
  EXPECT_EQ(f.highlighted(), 1u);
  f.click_at(second);
  EXPECT_EQ(f.confirmed(), (std::vector<std::optional<uint64_t>>{21}));
  EXPECT_EQ(f.select().selected_index(), 1u);
  EXPECT_FALSE(f.select().is_open());
}

TEST(SelectTest, AClickOutsideOrTheFocusLeavingClosesIt) {
  SelectFixture f;
  f.fill(choices({"a", "b"}));
  f.click_select();
  ASSERT_TRUE(f.select().is_open());
  // The select ends at x = 180 and its drop-down is as wide, so (700, 500) lies outside both.
  f.window.click(700, 500);
  EXPECT_FALSE(f.select().is_open());

  f.click_select();
  ASSERT_TRUE(f.select().is_open());
  f.window.in_window([&](brix::Window& w, brix::App&) { w.focus(*f.other_focus); });
  // The drop-down compares the focus while a frame is drawn and puts its dismissal off until
  // later, so the closing shows after that frame.
  f.window.draw();
  f.window.draw();
  EXPECT_FALSE(f.select().is_open()) << "the focus went to another control";

  f.click_select();
  ASSERT_TRUE(f.select().is_open());
  // Here the state's own watch on the window's activation closes the drop-down, without taking the
  // focus back.
  f.window.native->on_active_status_change.call(false);
  f.window.draw();
  EXPECT_FALSE(f.select().is_open()) << "the window went inactive";
  EXPECT_TRUE(f.events.empty());
}

TEST(SelectTest, ALongListScrollsToKeepTheHighlightInView) {
  SelectFixture f;
  std::vector<Choice> items;
  for (uint64_t i = 0; i < 40; ++i) items.push_back({brix::SharedString("item " + std::to_string(i)), i});
  f.fill(items);
  f.update([](State& s, brix::Window& w, brix::Context<State>& cx) { s.set_selected_index(30, w, cx); });
  f.click_select();
  f.window.draw();
  // Rows are laid out unscrolled: the offset moves them.
  auto visible = [&](size_t row) {
    brix::Bounds<brix::Pixels> view = f.list().scroll_handle().bounds();
    float top = f.row(row).origin.y.value + f.list().scroll_handle().offset().y.value;
    return top >= view.origin.y.value - 0.5f &&
           top + f.row(row).size.height.value <= (view.origin.y + view.size.height).value + 0.5f;
  };
  EXPECT_TRUE(visible(30)) << "opens scrolled to the selected item";
  f.window.key("home");
  f.window.draw();
  EXPECT_TRUE(visible(0));
  // A page is the 8 rows shown at once, so two pages from row 0 highlight row 16.
  f.window.key("pagedown");
  f.window.key("pagedown");
  f.window.draw();
  EXPECT_EQ(f.highlighted(), 16u);
  EXPECT_TRUE(visible(16));
}

TEST(SelectTest, TheOpenDropDownFollowsTheSelectWhenItMoves) {
  SelectFixture f;
  f.fill(choices({"a", "b"}));
  f.click_select();
  float gap = f.row(0).origin.y.value - f.box().origin.y.value;
  // The next frame paints the select at 100, but its drop-down was built from the position
  // recorded before, 20. The select notices the difference and asks for one more frame, which the
  // request below draws; without that, the rows would keep their old place and the gap would
  // differ.
  f.top = 100;
  f.window.draw();
  // Only a frame the window asks for, as the platform draws one when something changed.
  f.window.native->on_request_frame.call(brix::FrameRequest{});
  ASSERT_TRUE(f.select().is_open());
  EXPECT_EQ(f.box().origin.y.value, 100);
  EXPECT_EQ(f.row(0).origin.y.value - f.box().origin.y.value, gap);
}

TEST(SelectTest, ADisabledSelectNeverOpens) {
  SelectFixture f;
  // Set before `fill`, whose frame draws the disabled box: it has neither a click handler nor a
  // tracked focus.
  f.disabled = true;
  f.fill(choices({"a"}));
  f.click_select();
  EXPECT_FALSE(f.select().is_open());
  EXPECT_FALSE(f.select_focused());
}

}  // namespace
}  // namespace brix_kit
