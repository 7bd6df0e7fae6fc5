/*
 * Checks how often a card's render runs, which element path it runs under and in which order its
 * phases may be called, by updating real windows of a test app. CardColumn puts a Badge entity and
 * the cards of the frame in one column, and each card writes to a CardLog reached through a shared
 * pointer, so the log outlives the cards. CardWindow opens a window over such a column; its draw()
 * empties the log before drawing, so the counts are those of one frame. The death tests build
 * their window inside the statement that has to die.
 */
#include "framework/window/stateless_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/scene/scene_fingerprint.h"
#include "framework/testing/death_regex.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "host/shell/testing/scoped_env.h"

namespace brix {
namespace {

using testing::literally;
using testing::TestApp;

Background card_background(Hsla color) {
  Background background;
  background.solid = color;
  return background;
}

// Larger than the 40 x 20 box on both axes, so a measured size of 40 comes from the card and not
// from the room it was given.
const LayoutSpace kCardRoom{AvailableSpace::definite(200), AvailableSpace::definite(200)};

// What the cards of a frame saw: one entry per render, with the element path and the path
// hash their content was built under.
struct CardLog {
  int renders = 0;
  std::vector<GlobalElementId> paths;
  std::vector<uint64_t> path_hashes;
};

// A card: a coloured 40 x 20 box with an id of its own.
struct Card {
  // The element path of the card's content ends in this string; the path test below compares
  // against the same text.
  static constexpr char kTypeName[] = "brix::testing::Card";
  Hsla color;
  std::shared_ptr<CardLog> log;

  // Rendering uses the card up, so a later phase or a second measure has to work with the element
  // it gave and can't render again.
  AnyElement render(Window& window, App&) && {
    ++log->renders;
    // Recorded before the box is made, so the path ends at the card itself and "header" is not in
    // it.
    log->paths.push_back(window.intern_global_element_id());
    // The top of the stack may hold no hash; 0 is logged in that case.
    log->path_hashes.push_back(window.path_hashes().top().value_or(0));
    Div box = div().id("header");
    box.style().size = {Length::pixels(40), Length::pixels(20)};
    box.style().background = card_background(color);
    return AnyElement(std::move(box));
  }
};

// An entity view nested in the column: a 10 x 10 box.
struct Badge {
  // Kept in the entity, so it grows from frame to frame and draw() doesn't reset it. Tests compare
  // it before and after a draw.
  int renders = 0;
  Div render(Window&, Context<Badge>&) {
    ++renders;
    Div box = div();
    box.style().size = {Length::pixels(10), Length::pixels(10)};
    box.style().background = card_background({0.6f, 1, 0.3f, 1});
    return box;
  }
};

// A view that places its badge, its cards and an optional card in a column.
struct CardColumn {
  std::shared_ptr<CardLog> log;
  std::vector<Hsla> colors;
  Entity<Badge> badge;
  bool with_optional = true;

  Div render(Window& window, Context<CardColumn>&) {
    Div column = std::move(div().id("column")).child(view_element(AnyView::of(badge), window));
    std::vector<Card> cards;
    // The cards are made anew in each render of the column; only their colours and the log last
    // between frames.
    for (Hsla color : colors) cards.push_back(Card{color, log});
    add_stateless_views(column.children(), std::move(cards), window);
    // With two colours this makes a third card when with_optional is set, and adds nothing
    // otherwise, so the column shows three cards or two.
    add_stateless_view(column.children(), with_optional ? std::optional(Card{{0.9f, 1, 0.5f, 1}, log}) : std::nullopt,
                       window);
    return column;
  }
};

// A window over a CardColumn, opened with the retention switch as given.
struct CardWindow {
  // app borrows from test, so it is declared after it and gives the borrow back first on
  // destruction.
  TestApp test;
  AppMut app = test.borrow();
  std::shared_ptr<CardLog> log = std::make_shared<CardLog>();
  std::optional<Entity<CardColumn>> view;
  std::optional<AnyWindowHandle> handle;

  explicit CardWindow(bool retention) {
    // Window's constructor reads this switch once, so it must be set before open_window. Two
    // windows in one test can therefore run with different settings.
    host::shell::testing::ScopedEnv retaining("BRIX_VIEW_RETENTION", retention ? "1" : "0");
    base::Result<AnyWindowHandle> opened = app->open_window<CardColumn>({}, [&](Window&, App& app) {
      Entity<Badge> badge = app.new_entity<Badge>([](Context<Badge>&) { return Badge{}; });
      // The entity is kept outside the window too, so that a test can change the column between
      // draws.
      view = app.new_entity<CardColumn>([&](Context<CardColumn>&) {
        return CardColumn{log, {{0.1f, 1, 0.5f, 1}, {0.4f, 1, 0.5f, 1}}, badge};
      });
      return *view;
    });
    // Stays empty when opening fails; the tests dereference it, so one that wants a readable
    // failure asserts it first.
    if (opened) handle = *opened;
  }

  // Draws a frame and answers the fingerprint of its scene; the log tells of that frame.
  uint64_t draw() {
    *log = CardLog{};
    uint64_t fingerprint = 0;
    EXPECT_TRUE(app->update_window(handle->id, [&](AnyView, Window& window, App& app) {
      // draw() swaps the finished frame into rendered_frame(), so the scene is read after it. The
      // call also hands back the duty to clear the element arena, which is met at once.
      window.draw(app).clear(app.element_arena());
      fingerprint = testing::SceneFingerprint({}).of(window.rendered_frame().scene);
    }));
    return fingerprint;
  }
};

TEST(StatelessViewTest, ACardIsRenderedWheneverItsViewRendersWithRetentionOnOrOffAndDrawsTheSamePicture) {
  CardWindow on(true);
  CardWindow off(false);
  ASSERT_TRUE(on.handle && off.handle);
  for (int frame = 0; frame < 3; ++frame) {
    // The column starts with its optional card, loses it after frame 0 and has it again after
    // frame 1, which gives 3, 2 and 3 cards.
    const int cards = frame == 1 ? 2 : 3;
    // Read before the draw, so the check below sees the renders of this frame alone.
    const int badge_renders = off.app->read_entity(off.app->read_entity(*off.view).badge).renders;
    EXPECT_EQ(on.draw(), off.draw()) << "frame " << frame;
    // With retention the column, unchanged since the window opened, is replayed in the first
    // frame, its cards with it; after each change it renders, and every card with it.
    EXPECT_EQ(on.log->renders, frame == 0 ? 0 : cards) << "the cards render with their column, frame " << frame;
    EXPECT_EQ(off.log->renders, cards) << "frame " << frame;
    EXPECT_EQ(off.app->read_entity(off.app->read_entity(*off.view).badge).renders, badge_renders + 1)
        << "without retention the nested view renders with its parent, frame " << frame;
    // A change of the view between frames reaches both windows alike.
    for (CardWindow* w : {&on, &off}) {
      w->app->update_entity(*w->view, [&](CardColumn& column, Context<CardColumn>& cx) {
        // Sets up the next frame: true after frame 1 only, so frame 2 has the third card again.
        column.with_optional = frame == 1;
        // The notification makes the retained column render in the next draw; without it the
        // retaining window could replay its old picture.
        cx.app().notify(cx.entity_id());
      });
    }
  }
  // By now the other window shows two cards, as with_optional was cleared after frame 2. This one
  // shows the badge alone, so equal fingerprints would mean that cards leave no trace in the
  // scene.
  CardWindow without_cards(false);
  without_cards.app->update_entity(*without_cards.view, [](CardColumn& column, Context<CardColumn>&) {
    column.colors.clear();
    column.with_optional = false;
  });
  EXPECT_NE(without_cards.draw(), off.draw()) << "the cards are in the picture";
}

TEST(StatelessViewTest, TheCardsContentIsScopedUnderItsTypeNameAndSiblingsTakeConsecutiveSegments) {
  CardWindow f(false);
  f.draw();
  ASSERT_EQ(f.log->paths.size(), 3u);
  for (const GlobalElementId& path : f.log->paths) {
    ASSERT_GE(path.size(), 1u);
    EXPECT_EQ(fmt::format("{}", path.path->back()), "brix::testing::Card");
  }
  // The cards answer no id, so the shared type name is all they add to the path; the hash has to
  // tell siblings apart.
  EXPECT_EQ(f.log->paths[0], f.log->paths[1]) << "two cards under one parent share the element path";
  EXPECT_NE(f.log->path_hashes[0], f.log->path_hashes[1]) << "but not the automatic path";
  // Card 2 comes from add_stateless_view and card 1 from the list before it, so the numbering goes
  // on across separate calls.
  EXPECT_NE(f.log->path_hashes[1], f.log->path_hashes[2]);
}

TEST(StatelessViewTest, ACardAnswersNoIdAndAnAbsentCardAddsNoChild) {
  CardWindow f(false);
  ASSERT_TRUE(f.app->update_window(f.handle->id, [&](AnyView, Window& window, App& app) {
    // Elements are placed in the app's arena, so the scope is opened before the first one is made,
    // as Window::draw does.
    ElementArenaScope arena(app.element_arena());
    DivChildren children;
    children.push_back(AnyElement(EmptyElement{}));
    // std::nullopt doesn't tell the card's type, so the template argument is spelled out.
    add_stateless_view<Card>(children, std::nullopt, window);
    EXPECT_EQ(children.size(), 1u);
    add_stateless_views(children, std::vector<Card>{}, window);
    EXPECT_EQ(children.size(), 1u);
    add_stateless_views(children, std::vector<Card>{{{}, f.log}, {{}, f.log}, {{}, f.log}}, window);
    // One old child and three cards. This asserts instead of expecting, because the lines below
    // index up to 3.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_NE(children[0].inner_element<EmptyElement>(), nullptr) << "the old child stays first";
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_NE(children[i].inner_element<StatelessViewElement<Card>>(), nullptr);
      EXPECT_EQ(children[i].id(), std::nullopt);
    }
    app.element_arena().clear();
  }));
}

TEST(StatelessViewTest, ACardMeasuredBeforeItsLayoutIsRenderedByThatMeasure) {
  CardWindow f(false);
  ASSERT_TRUE(f.app->update_window(f.handle->id, [&](AnyView, Window& window, App& app) {
    ElementArenaScope arena(app.element_arena());
    *f.log = CardLog{};
    AnyElement card = stateless_view(Card{{}, f.log}, window);
    Size<Pixels> size = card.measure(kCardRoom, window, app);
    // The size depends on the card's content, so the first measure has to render it.
    EXPECT_EQ(f.log->renders, 1);
    EXPECT_EQ(size.width.value, 40);
    card.measure(kCardRoom, window, app);
    EXPECT_EQ(f.log->renders, 1) << "measured again, not rendered again";
    app.element_arena().clear();
  }));
}

using StatelessViewDeathTest = ::testing::Test;

// Each phase out of order, on a card placed in a window's arena.
TEST(StatelessViewDeathTest, PhasesOutOfOrderStopTheProgram) {
  // run is a plain function pointer, so the lambdas capture nothing and get the card, window and
  // app as arguments.
  struct Case {
    const char* message;
    void (*run)(AnyElement& card, Window& window, App& app);
  };
  for (const Case& c : std::vector<Case>{
           {"must call request_layout only once",
            [](AnyElement&card, Window&window, App&app) {
              card.request_layout(window, app);
              card.request_layout(window, app);
            }},
           {"must call request_layout before prepaint",
            [](AnyElement&card, Window&window, App&app) { std::optional<FocusHandle> f = card.prepaint(window, app); }},
           {"must call prepaint before paint",
            [](AnyElement&card, Window&window, App&app) {
              card.request_layout(window, app);
              card.paint(window, app);
            }},
           {"cannot measure after painting",
            [](AnyElement&card, Window&window, App&app) {
              // The card goes through its phases in order first, so that the measure at the end is
              // the one wrong step.
              card.request_layout(window, app);
              std::optional<FocusHandle> f = card.prepaint(window, app);
              card.paint(window, app);
              card.measure(kCardRoom, window, app);
            }},
       }) {
    // A death test runs its statement in a child process; the window is opened in there, and the
    // parent has none to tidy up.
    EXPECT_DEATH(
        {
          CardWindow f(false);
          (void)f.app->update_window(f.handle->id, [&](AnyView, Window& window, App& app) {
            ElementArenaScope arena(app.element_arena());
            AnyElement card = stateless_view(Card{{}, f.log}, window);
            // A case that returns from here lets the statement finish, and EXPECT_DEATH then
            // fails.
            c.run(card, window, app);
          });
        },
        literally(c.message))
        << c.message;
  }
}

TEST(StatelessViewDeathTest, AStatelessViewWithoutItsRenderedElementStopsInPrepaint) {
  EXPECT_DEATH(
      {
        CardWindow f(false);
        (void)f.app->update_window(f.handle->id, [&](AnyView, Window& window, App& app) {
          ElementArenaScope arena(app.element_arena());
          StatelessViewElement<Card> card(Card{{}, f.log}, window);
          // Stands where request_layout would have left the rendered element. The element is
          // driven directly, without the AnyElement wrapper, whose own order check would stop the
          // program first.
          std::optional<AnyElement> nothing;
          card.prepaint(std::nullopt, {}, nothing, window, app);
        });
      },
      literally("internal error: entered unreachable code: a stateless view is always built"));
}

}  // namespace
}  // namespace brix
