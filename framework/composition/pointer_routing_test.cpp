/*
 * Drives WindowComposition's pointer routing with fake native surfaces whose handlers write to a
 * shared log. Most tests add surfaces, enable the composition and then either query it directly or
 * use send, which picks a target and forwards the event. Capture, hover and pressed buttons live
 * in the composition and carry over from one send to the next, so the order of sends within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/composition/composition_testing.h"
#include "framework/composition/window_composition.h"

namespace brix {
namespace {

using namespace brix::testing;
using Kind = PointerInput::Kind;

struct PointerRoutingTest : ::testing::Test {
  WindowComposition composition;
  RecordingPresenter presenter;
  CompositionHitData rendered;
  CompositionHitData next;
  std::vector<std::string> log;

  // A native surface whose handler logs "<name> <kind>" and answers `answer`.
  CompositionSurfaceId native(const std::string& name, SurfaceBounds bounds,
                              std::optional<CompositionSurfaceId> parent = std::nullopt,
                              DispatchEventResult answer = {true, false}) {
    auto id = composition.add_surface(parent, CompositionSurfaceKind::Native).value();
    auto handle = composition.make_handle(std::make_shared<FakeNativeSurface>());
    EXPECT_TRUE(handle->set_bounds(bounds).ok());
    handles.push_back(handle);
    auto handler = std::make_shared<NativeInputHandler>([this, name, answer](const PointerInput& event) {
      static const char* names[] = {"down", "up", "move", "exited", "scroll", "other"};
      // The names are indexed by the enum's value and must stay in the order of
      // PointerInput::Kind.
      log.push_back(name + " " + names[int(event.kind)]);
      return answer;
    });
    composition.register_surface(id, handle, handler);
    return id;
  }

  // The tests call this after adding their surfaces, so that the geometry update takes them in.
  void enable() {
    composition.set_enabled(true);
    composition.update_composition_geometry(presenter);
  }

  PointerState at(float x, float y) { return {{x, y}, 1.f, std::nullopt, false}; }

  // Each call has its own pointer state and copy of propagate, so a handler's answer does not
  // reach the next event.
  void send(Kind kind, float x, float y, uint8_t button = 0, bool propagate = true,
            std::optional<uint8_t> pressed = std::nullopt) {
    PointerInput event{kind, {x, y}, button, pressed, {}};
    PointerState pointer = at(x, y);
    auto target = composition.input_target(event, pointer, rendered);
    composition.forward_input(event, target, propagate, pointer);
  }

  // In order of the native calls, so handles[0] belongs to the first surface added.
  std::vector<std::shared_ptr<CompositionSurfaceHandle>> handles;
};

TEST_F(PointerRoutingTest, DisabledRoutesNothing) {
  native("a", {0, 0, 100, 100});
  // The geometry is updated but the composition is not enabled, which leaves the disabled state as
  // what is under test.
  composition.update_composition_geometry(presenter);
  PointerInput move{Kind::MouseMove, {5, 5}, 0, std::nullopt, {}};
  EXPECT_FALSE(composition.native_surface_at_pointer(at(5, 5), rendered, false));
  EXPECT_TRUE(composition.should_bubble_mouse(move, at(5, 5), rendered, false, false));
  // Stopped propagation is checked before the enabled flag, so it prevents bubbling even here.
  EXPECT_FALSE(composition.should_bubble_mouse(move, at(5, 5), rendered, true, false));
  send(Kind::MouseDown, 5, 5);
  EXPECT_TRUE(log.empty());
  // Seeded with an entry so that the check below shows the lists being emptied.
  next.surface_hitboxes[composition.base()].push_back({});
  composition.assign_hitboxes(presenter, 1, {}, rendered, next);
  EXPECT_TRUE(next.surface_hitboxes.empty());
}

TEST_F(PointerRoutingTest, EdgesAreInsideOnTheLeftAndTopOnly) {
  auto a = native("a", {10, 20, 30, 40});
  enable();
  // The surface spans x 10 to 40 and y 20 to 60, so 40 and 60 are the first values outside.
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {{10, 20, true}, {39.9f, 59.9f, true}, {40, 30, false}, {20, 60, false}, {9.9f, 30, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(composition.native_surface_at_pointer(at(c.x, c.y), rendered, false),
              c.inside ? std::optional(a) : std::nullopt)
        << c.x << "," << c.y;
  }
  // Bounds are device pixels: at scale 2 the surface covers half as many logical pixels.
  PointerState scaled{{20, 29}, 2.f, std::nullopt, false};
  // At scale 2 the surface spans x 5 to 20 and y 10 to 30, so x = 20 lies on its outer edge while
  // (5, 10) is its first inside point.
  EXPECT_FALSE(composition.native_surface_at_pointer(scaled, rendered, false));
  scaled.position = {5, 10};
  EXPECT_EQ(composition.native_surface_at_pointer(scaled, rendered, false), a);
}

TEST_F(PointerRoutingTest, HiddenSurfaceOrAncestorIsNoTargetAndHasNoRegion) {
  auto parent = native("parent", {0, 0, 100, 100});
  auto child = native("child", {10, 10, 10, 10}, parent);
  enable();
  EXPECT_EQ(composition.native_surface_at_pointer(at(15, 15), rendered, false), child);
  // Hides only the parent; the child's own flag stays true, so the child can only be hidden
  // through its ancestor.
  ASSERT_TRUE(handles[0]->set_visible(false).ok());
  EXPECT_FALSE(composition.is_surface_shown(child));
  EXPECT_FALSE(composition.native_surface_at_pointer(at(15, 15), rendered, false));
  composition.assign_hitboxes(presenter, 1, {}, rendered, next);
  for (const SurfaceRegion& region : next.surface_regions) {
    if (region.surface == child) {
      EXPECT_EQ(region.visible, SceneBounds{});
    }
  }
}

TEST_F(PointerRoutingTest, HitboxOfAHigherSurfaceCoversTheNativeSurface) {
  auto a = native("a", {0, 0, 100, 100});
  enable();
  // Below the overlay.
  ASSERT_TRUE(composition.restack_composition_surface(a, composition.overlay(), false).ok());
  ASSERT_TRUE(composition.resolve_surfaces(presenter).ok());
  // Hitbox 8 has behaviour 1 but zero width, so it would matter to scrolling only if empty
  // hitboxes were kept.
  const FrameHitbox hitboxes[] = {{7, rect(0, 0, 50, 50), rect(0, 0, 1000, 1000), 0},
                                  {8, rect(60, 60, 0, 10), rect(0, 0, 1000, 1000), 1}};
  // The owners are entered in the rendered data, not in next, which exercises the fallback to the
  // earlier frame.
  rendered.hitbox_surfaces[7] = composition.overlay();
  rendered.hitbox_surfaces[8] = composition.overlay();
  composition.assign_hitboxes(presenter, 1, hitboxes, rendered, next);
  ASSERT_EQ(next.surface_hitboxes.count(composition.overlay()), 1u);
  // The zero-width hitbox is in no surface's list.
  ASSERT_EQ(next.surface_hitboxes[composition.overlay()].size(), 1u);
  // Hit tests read the rendered data, so the new frame's lists have to take its place first.
  std::swap(rendered, next);
  EXPECT_FALSE(composition.native_surface_at_pointer(at(10, 10), rendered, false));
  // Hitbox 7 ends at 50, so at (70, 70) nothing of the overlay covers the native surface.
  EXPECT_EQ(composition.native_surface_at_pointer(at(70, 70), rendered, false), a);
  // For scrolling only a hitbox of behaviour 1 covers.
  EXPECT_EQ(composition.native_surface_at_pointer(at(10, 10), rendered, true), a);
  PointerInput move{Kind::MouseMove, {10, 10}, 0, std::nullopt, {}};
  // At (10, 10) the overlay's hitbox hides the native surface and the framework gets the move; at
  // (70, 70) the native surface takes it.
  EXPECT_TRUE(composition.should_bubble_mouse(move, at(10, 10), rendered, false, false));
  EXPECT_FALSE(composition.should_bubble_mouse(move, at(70, 70), rendered, false, false));
  EXPECT_TRUE(composition.should_bubble_mouse(move, at(70, 70), rendered, false, true)) << "a drag bubbles";
}

TEST_F(PointerRoutingTest, CapturedSurfaceGetsItsMouseUpAndCaptureEndsWithTheLastButton) {
  native("a", {0, 0, 50, 50});
  enable();
  send(Kind::MouseDown, 10, 10, 0);
  send(Kind::MouseDown, 10, 10, 1);
  EXPECT_EQ(composition.pressed_buttons(), (std::vector<uint8_t>{0, 1}));
  // Outside the surface, the capture still takes the move and the first release, even with
  // propagation stopped.
  send(Kind::MouseMove, 80, 80, 0, true, 0);
  send(Kind::MouseUp, 80, 80, 1, false);
  // Releasing button 1 leaves button 0 listed, which keeps the capture alive.
  EXPECT_TRUE(composition.captured());
  send(Kind::MouseUp, 80, 80, 0, false);
  EXPECT_FALSE(composition.captured());
  EXPECT_TRUE(composition.pressed_buttons().empty());
  EXPECT_EQ(log, (std::vector<std::string>{"a down", "a down", "a move", "a up", "a up"}));
  // With the capture gone a release outside goes nowhere.
  send(Kind::MouseUp, 80, 80, 0);
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(PointerRoutingTest, OneListedButtonIsReleasedByAnyMouseUp) {
  native("a", {0, 0, 50, 50});
  enable();
  send(Kind::MouseDown, 10, 10, 0);
  // Button 2 was never pressed, yet it clears the list because button 0 is the only entry.
  send(Kind::MouseUp, 10, 10, 2);
  EXPECT_FALSE(composition.captured());
  EXPECT_TRUE(composition.pressed_buttons().empty());
}

TEST_F(PointerRoutingTest, MovingFromOneSurfaceToAnotherSendsTheFirstAnExit) {
  native("a", {0, 0, 50, 50});
  // Starts at x = 50, where the first surface ends, so the two touch without sharing a point.
  native("b", {50, 0, 50, 50});
  enable();
  send(Kind::MouseMove, 10, 10);
  send(Kind::MouseMove, 60, 10);
  // This event has no target; the exit reaches the second surface because it is the hovered one.
  send(Kind::MouseExited, 200, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"a move", "a exited", "b move", "b exited"}));
  EXPECT_FALSE(composition.hovered());
}

TEST_F(PointerRoutingTest, HandlerAnswersStopPropagationAndPreventTheDefault) {
  native("a", {0, 0, 50, 50}, std::nullopt, {false, true});
  enable();
  PointerInput down{Kind::MouseDown, {10, 10}, 0, std::nullopt, {}};
  PointerState pointer = at(10, 10);
  bool propagate = true;
  // Called directly because send would keep the changed propagate and pointer to itself.
  composition.forward_input(down, composition.input_target(down, pointer, rendered), propagate, pointer);
  EXPECT_FALSE(propagate);
  EXPECT_TRUE(pointer.default_prevented);
  // A framework capture keeps input from native surfaces.
  PointerState captured = at(10, 10);
  captured.captured_hitbox = 3;
  PointerInput scroll{Kind::ScrollWheel, {10, 10}, 0, std::nullopt, {}};
  // The press above left the surface with the native capture, but scrolling does not follow that;
  // without captured_hitbox the scroll would reach the surface by position.
  EXPECT_FALSE(composition.input_target(scroll, captured, rendered));
}

}  // namespace
}  // namespace brix
