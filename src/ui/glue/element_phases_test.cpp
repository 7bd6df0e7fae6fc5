// The phase contract on the element kinds the app's views place: a div, a text, an image, a
// stateless card and an entity view. Each stops the program with the framework's message when
// its phases come out of order.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/img/img.h"
#include "framework/elements/text/text_element.h"
#include "framework/testing/death_regex.h"
#include "framework/testing/test_app.h"
#include "framework/window/stateless_view.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace kivora::ui::glue {
namespace {

using brix::testing::literally;

brix::Div box(float width, float height) {
  brix::Div made = brix::div();
  made.style().size = {brix::Length::pixels(width), brix::Length::pixels(height)};
  return made;
}

struct PhaseCard {
  static constexpr char kTypeName[] = "kivora::ui::glue::PhaseCard";
  brix::AnyElement render(brix::Window&, brix::App&) && { return brix::AnyElement(box(40, 20).id("header")); }
};

struct PhaseView {
  brix::Div render(brix::Window&, brix::Context<PhaseView>&) { return box(30, 30); }
};

using MakeElement = std::function<brix::AnyElement(brix::Window&, brix::App&)>;
using PhaseStep = std::function<void(brix::AnyElement&, brix::Window&, brix::App&)>;

const brix::LayoutSpace kRoom{brix::AvailableSpace::definite(200), brix::AvailableSpace::definite(200)};

// Runs the steps on the element, made in the arena of a window's frame.
void run_phases(const MakeElement& make, const std::vector<PhaseStep>& steps) {
  brix::testing::TestApp test;
  {
    brix::AppMut app = test.borrow();
    const brix::AnyWindowHandle window = brix::testing::open_test_window(*app);
    (void)app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      brix::ElementArenaScope arena(app.element_arena());
      // As the draw does while it renders the window's root view.
      w.push_view(w.root_view()->entity_id());
      brix::AnyElement element = make(w, app);
      for (const PhaseStep& step : steps) step(element, w, app);
      w.pop_view();
    });
  }
  // What the frame started in the background (the image's load) ends before the App does.
  test.run_until_parked();
}

TEST(ElementPhasesDeathTest, TheAppsElementKindsKeepThePhaseOrder) {
  struct Kind {
    const char* name;
    MakeElement make;
  };
  const std::vector<Kind> kinds{
      {"a div with an id", [](brix::Window&, brix::App&) { return brix::AnyElement(box(50, 20).id("card-body")); }},
      {"a text", [](brix::Window&, brix::App&) { return brix::text("Refresh now"); }},
      {"an image without an id",
       [](brix::Window&, brix::App&) {
         brix::Img image = brix::img(brix::image_file("thumbs/absent.png"));
         image.style().size = {brix::Length::pixels(48), brix::Length::pixels(27)};
         return brix::AnyElement(std::move(image));
       }},
      {"a stateless card", [](brix::Window& w, brix::App&) { return brix::stateless_view(PhaseCard{}, w); }},
      {"an entity view",
       [](brix::Window& w, brix::App& app) {
         brix::Entity<PhaseView> view =
             app.new_entity<PhaseView>([](brix::Context<PhaseView>&) { return PhaseView{}; });
         return brix::view_element(brix::AnyView::of(view), w);
       }},
  };
  PhaseStep request = [](brix::AnyElement& e, brix::Window& w, brix::App& a) { e.request_layout(w, a); };
  PhaseStep prepaint = [](brix::AnyElement& e, brix::Window& w, brix::App& a) { (void)e.prepaint(w, a); };
  PhaseStep root = [](brix::AnyElement& e, brix::Window& w, brix::App& a) {
    (void)e.prepaint_as_root({}, kRoom, w, a);
  };
  PhaseStep paint = [](brix::AnyElement& e, brix::Window& w, brix::App& a) { e.paint(w, a); };
  PhaseStep measure = [](brix::AnyElement& e, brix::Window& w, brix::App& a) { e.measure(kRoom, w, a); };
  PhaseStep clear = [](brix::AnyElement&, brix::Window&, brix::App& a) { a.element_arena().clear(); };
  PhaseStep read_id = [](brix::AnyElement& e, brix::Window&, brix::App&) { (void)e.id(); };
  struct Order {
    std::vector<PhaseStep> steps;
    const char* message;
  };
  const std::vector<Order> orders{
      {{request, request}, "must call request_layout only once"},
      {{prepaint}, "must call request_layout before prepaint"},
      {{request, paint}, "must call prepaint before paint"},
      {{root, paint, measure}, "cannot measure after painting"},
      {{clear, read_id}, "attempted to dereference an ArenaRef after its Arena was cleared"},
  };
  for (const Kind& kind : kinds) {
    // In order, each kind runs through its frame.
    run_phases(kind.make, {root, paint});
    for (const Order& order : orders) {
      EXPECT_DEATH(run_phases(kind.make, order.steps), literally(order.message)) << kind.name << ": " << order.message;
    }
  }
}

}  // namespace
}  // namespace kivora::ui::glue
