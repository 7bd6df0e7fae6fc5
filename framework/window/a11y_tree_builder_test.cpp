/*
 * Drives the accessibility tree builder through whole frames and compares the tree, the focus and
 * the log lines that come out with expected values. A frame goes through Builder::frame: start the
 * draw, run a lambda that pushes and pops nodes, finish. Recordings and rollbacks are judged by
 * running the plain equivalent in a second builder and comparing both results. Captured log lines
 * outlive a test, so the tests that compare them empty the capture first.
 */
#include "framework/window/a11y_tree_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/testing/element_test_window.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

using host::a11y::Rect;
using host::a11y::Role;
using host::a11y::TreeUpdate;
using testing::LogCapture;
using Level = base::log::Level;

A11yNode node(Role role, std::string name, std::optional<Rect> bounds = std::nullopt) {
  A11yNode n;
  n.role = role;
  n.name = std::move(name);
  n.bounds = bounds;
  return n;
}

// The expected window node, which finish_frame emits last and under id 0. The title is empty
// unless a test calls set_title.
A11yNode root(std::vector<A11yNodeId> children, std::string title = "") {
  A11yNode n = node(Role::window, std::move(title));
  n.children = std::move(children);
  return n;
}

// Takes the node by value, so an expected node can be written as one nested expression.
A11yNode with_children(A11yNode n, std::vector<A11yNodeId> children) {
  n.children = std::move(children);
  return n;
}

// A builder together with the flag it watches. The test keeps its own share of the flag, so it can
// switch accessibility off after construction; the false passed to the builder means that the
// window is not disabled.
struct Builder {
  // Must stay declared before the builder: members are initialised in declaration order, and the
  // builder's initialiser reads this pointer.
  std::shared_ptr<std::atomic<bool>> requested = std::make_shared<std::atomic<bool>>(true);
  A11yTreeBuilder builder{requested, false};

  // One frame: `build` runs between its start and its end.
  TreeUpdate frame(const std::function<void(A11yTreeBuilder&)>& build, float scale = 1) {
    // ASSERT_TRUE would need a function returning void, so a refused start is reported here and
    // the build still runs.
    EXPECT_TRUE(builder.start_draw());
    build(builder);
    // The scale goes to the finish alone. A build that gives its nodes rects must multiply them by
    // the same scale itself, as build_buttons does.
    return builder.finish_frame({Pixels(400), Pixels(300)}, scale);
  }
};

// Takes the captured lines, which empties the capture: a second call returns just what was logged
// in between.
std::vector<std::pair<Level, std::string>> a11y_lines() {
  std::vector<std::pair<Level, std::string>> lines;
  for (const LogCapture::Line& line : LogCapture::installed().take()) {
    // Lines of other targets are dropped, so unrelated logging cannot break an exact comparison.
    if (line.target == "brix::window::a11y") lines.emplace_back(line.level, line.message);
  }
  return lines;
}

// One frame and all that must come of it. The nodes are listed in order of completion, and the
// lines are the full list, so an unexpected line fails the case as much as a missing one.
struct TreeCase {
  const char* name;
  std::function<void(A11yTreeBuilder&)> build;
  std::vector<std::pair<A11yNodeId, A11yNode>> nodes;
  A11yNodeId focus;
  std::vector<std::pair<Level, std::string>> lines;
};

TEST(A11yTreeBuilderTest, BuildsRepairsAndLogsEachTree) {
  // The two numbers of a focus id show up in messages: {1, 1} is printed as 1v1 in the line
  // expected further down.
  FocusId save_focus{1, 1};
  FocusId name_focus{2, 1};
  std::vector<TreeCase> cases{
      {"an empty frame is the window alone", [](A11yTreeBuilder&) {}, {{0, root({})}}, 0, {}},
      {"children complete before their parents, the root last",
       [](A11yTreeBuilder& b) {
         // Node 2 completes at once as a leaf, 3 at the first pop, 1 at the second and the root at
         // the end of the frame, which gives the order 2, 3, 1, 0.
         b.push_node(1, node(Role::group, "Form"));
         b.add_leaf_node(2, node(Role::label, "Name"));
         b.push_node(3, node(Role::button, "Save"));
         b.pop_node();
         b.pop_node();
       },
       {{2, node(Role::label, "Name")},
        {3, node(Role::button, "Save")},
        {1, with_children(node(Role::group, "Form"), {2, 3})},
        {0, root({1})}},
       0,
       {}},
      {"a repeated id is dropped and its subtree attaches to the enclosing node",
       [](A11yTreeBuilder& b) {
         b.push_node(1, node(Role::group, "A"));
         b.pop_node();
         // A refused push opens nothing, so it must not be matched by a pop. With node 1 already
         // closed, the root is the open node and takes 2 as its child.
         EXPECT_FALSE(b.push_node(1, node(Role::group, "B")));
         EXPECT_FALSE(b.add_leaf_node(1, node(Role::label, "C")));
         b.add_leaf_node(2, node(Role::label, "inner"));
       },
       {{1, node(Role::group, "A")}, {2, node(Role::label, "inner")}, {0, root({1, 2})}},
       0,
       {}},
      {"a push without a pop is closed at the end, loudly",
       [](A11yTreeBuilder& b) {
         // At the end the stack holds the root, 1 and 2, hence "got 3". The open nodes are closed
         // from the top, so 2 still completes before its parent 1.
         b.push_node(1, node(Role::group, "open"));
         b.push_node(2, node(Role::button, "deeper"));
       },
       {{2, node(Role::button, "deeper")}, {1, with_children(node(Role::group, "open"), {2})}, {0, root({1})}},
       0,
       {{Level::Error,
         "a11y: Stack imbalance at end of frame: expected 1 (root), got 3. Some elements may have pushed without "
         "popping."}}},
      {"the focus goes to the claimed node; the last of two claims wins",
       [&](A11yTreeBuilder& b) {
         b.push_node(1, node(Role::button, "Save"));
         // The registration has to come before set_focus; a claim on an unregistered node earns a
         // warning of its own, as the case with node 7 shows.
         b.set_focusable(1, save_focus);
         b.set_focus(1);
         b.pop_node();
         b.push_node(2, node(Role::text_input, "Name"));
         b.set_focusable(2, name_focus);
         b.set_focus(2);
         b.pop_node();
       },
       {{1, node(Role::button, "Save")}, {2, node(Role::text_input, "Name")}, {0, root({1, 2})}},
       2,
       {{Level::Warn, "a11y: set_focus called more than once in a single frame; using last-wins (2)"}}},
      {"a focus on a node never opened keeps the root and says why once",
       [&](A11yTreeBuilder& b) {
         // Node 5 is registered but never pushed, so the message can name its focus id although no
         // node exists. The claim on 7 is refused outright: no line about a second claim is
         // expected.
         b.set_focusable(5, save_focus);
         b.set_focus(5);
         b.set_focus(7);
       },
       {{0, root({})}},
       0,
       {{Level::Info,
         "a11y: focused element (FocusId(1v1)) has no accessibility node (it has an id but no role); assistive "
         "technology will announce the whole window instead. Give it both an `.id(...)` and a `.role(...)` to expose "
         "it."},
        {Level::Warn, "a11y: set_focus called for a node that was not registered with set_focusable (7)"}}},
      {"the active descendant inside the focused node takes the focus",
       [&](A11yTreeBuilder& b) {
         b.push_node(1, node(Role::list, "Feeds"));
         b.set_focusable(1, save_focus);
         b.set_focus(1);
         b.push_node(2, node(Role::list_item, "One"));
         // Node 1 is still open here, so 2 lies inside the focused node and the focus moves from 1
         // to 2.
         b.set_active_descendant(2);
         b.pop_node();
         b.pop_node();
       },
       {{2, node(Role::list_item, "One")}, {1, with_children(node(Role::list, "Feeds"), {2})}, {0, root({1})}},
       2,
       {}},
      {"an active descendant outside the focused node is ignored quietly, the focused one loudly",
       [&](A11yTreeBuilder& b) {
         b.push_node(1, node(Role::list, "Feeds"));
         b.set_focusable(1, save_focus);
         b.set_focus(1);
         b.set_active_descendant(1);
         b.pop_node();
         // Node 1 was popped first, which makes 2 its sibling. The claim on 2 therefore changes
         // nothing, and the focus stays on 1.
         b.push_node(2, node(Role::list_item, "Outside"));
         b.set_active_descendant(2);
         b.pop_node();
       },
       {{1, node(Role::list, "Feeds")}, {2, node(Role::list_item, "Outside")}, {0, root({1, 2})}},
       1,
       {{Level::Warn, "a11y: set_active_descendant called on the focused node (1)"}}},
      {"children that never completed are stripped",
       [](A11yTreeBuilder& b) {
         b.push_node(1, node(Role::group, "Box"));
         // Writes the list directly, past the builder's own bookkeeping. Neither 9 nor 8 is ever
         // pushed, so both go and the node ends up without children.
         b.current_node()->children = {9, 8};
         b.pop_node();
       },
       {{1, node(Role::group, "Box")}, {0, root({1})}},
       0,
       {{Level::Error,
         "a11y: Node 1 references 2 children not present in the tree. Stripping invalid child references."}}},
  };
  // Drops what earlier tests logged; otherwise the first case would find those lines among its
  // own.
  LogCapture::installed().take();
  for (const TreeCase& c : cases) {
    // A fresh builder for each case, so that ids, claims and what was already reported do not
    // reach the next one.
    Builder b;
    TreeUpdate update = b.frame(c.build);
    EXPECT_EQ(update.nodes, c.nodes) << c.name;
    EXPECT_EQ(update.root, A11yNodeId{0}) << c.name;
    EXPECT_EQ(update.focus, c.focus) << c.name;
    EXPECT_EQ(a11y_lines(), c.lines) << c.name;
  }
}

TEST(A11yTreeBuilderTest, TheRootCarriesTheTitleAndAnInactiveWindowBuildsNothing) {
  Builder b;
  b.builder.set_title(SharedString("Kivora settings"));
  EXPECT_EQ(b.frame([](A11yTreeBuilder&) {}).nodes,
            (std::vector<std::pair<A11yNodeId, A11yNode>>{{0, root({}, "Kivora settings")}}));
  // Stops the test if there is no update, since the lines below dereference it.
  ASSERT_TRUE(b.builder.last_update());
  EXPECT_EQ(b.builder.last_update()->counter, 1u);
  EXPECT_EQ(b.builder.last_update()->title, SharedString("Kivora settings"));

  // The flag is read at the start of a draw, so a change made after construction takes effect with
  // the next frame.
  b.requested->store(false);
  EXPECT_FALSE(b.builder.start_draw());
  // The request flag is true here, so the refusal can come from the disabled argument alone.
  A11yTreeBuilder disabled(std::make_shared<std::atomic<bool>>(true), true);
  EXPECT_FALSE(disabled.start_draw()) << "a disabled window never builds a tree";
}

TEST(A11yTreeBuilderTest, TheFocusedElementWithoutNodeIsReportedOncePerFocus) {
  Builder b;
  LogCapture::installed().take();
  // Several frames with the same focus show that the builder remembers its report from one frame
  // to the next.
  for (int frame = 0; frame < 3; ++frame) {
    b.frame([](A11yTreeBuilder& builder) { builder.note_focus_without_node({3, 1}, "it has no element id"); });
  }
  EXPECT_EQ(a11y_lines().size(), 1u);
  // Same reason, other focus id: the memory is tied to the focus and not to the text.
  b.frame([](A11yTreeBuilder& builder) { builder.note_focus_without_node({4, 1}, "it has no element id"); });
  EXPECT_EQ(a11y_lines().size(), 1u) << "a new focus is reported again";
}

// Two buttons at logical (x, 10), 80x30, inside a group, built as elements do.
void build_buttons(A11yTreeBuilder& b, float dx, float scale, FocusId focused) {
  // Corners in device pixels, whereas set_bounds takes an origin and a size in logical ones. For
  // the button at x 10 with dx 10 and scale 2, the corners are (10 + 10) * 2 = 40, 10 * 2 = 20,
  // (10 + 10 + 80) * 2 = 200 and (10 + 30) * 2 = 80.
  auto rect = [&](float x, float y, float w, float h) {
    return Rect{(x + dx) * scale, y * scale, (x + dx + w) * scale, (y + h) * scale};
  };
  b.push_node(10, node(Role::group, "Buttons", rect(0, 0, 200, 50)));
  b.set_bounds(10, {{Pixels(dx), Pixels(0)}, {Pixels(200), Pixels(50)}});
  for (A11yNodeId id : {11, 12}) {
    float x = id == 11 ? 10 : 100;
    b.push_node(id, node(Role::button, id == 11 ? "Save" : "Cancel", rect(x, 10, 80, 30)));
    b.set_bounds(id, {{Pixels(x + dx), Pixels(10)}, {Pixels(80), Pixels(30)}});
    // The focus id is derived from the node id, so a caller picks the button to focus by number:
    // {12, 1} is Cancel.
    FocusId focus{uint32_t(id), 1};
    b.set_focusable(id, focus);
    if (focus == focused) b.set_focus(id);
    b.pop_node();
  }
  // A leaf with a rect but without a set_bounds call, so that the recording holds a leaf with
  // bounds.
  b.add_leaf_node(13, node(Role::label, "Note", rect(10, 42, 50, 8)));
  b.pop_node();
}

TEST(A11yTreeBuilderTest, AReplayAtAnotherScaleEqualsBuildingThere) {
  FocusId focused{12, 1};
  Builder recorded;
  std::shared_ptr<const A11yRecording> recording;
  // Recorded at scale 2, where a retained layer was painted; replayed there at a new offset.
  recorded.frame(
      [&](A11yTreeBuilder& b) {
        // Brackets the recording around build_buttons, so just the operations of that call are
        // captured.
        size_t start = b.recording_length();
        build_buttons(b, 0, 2, focused);
        std::optional<std::shared_ptr<const A11yRecording>> captured = b.capture_recording(start, b.recording_length());
        // A failing ASSERT leaves the lambda and not the test, which is why the pointer is checked
        // again after the frame.
        ASSERT_TRUE(captured);
        recording = *captured;
      },
      2);
  ASSERT_TRUE(recording);
  EXPECT_TRUE(recording->leaf_has_bounds);
  // The frame is finished by now, so there is no recording in progress to capture from.
  EXPECT_FALSE(recorded.builder.capture_recording(0, 1)) << "an inactive builder captures nothing";

  Builder replayed;
  TreeUpdate from_replay = replayed.frame(
      [&](A11yTreeBuilder& b) {
        // False means that all of the recording was reproduced. The offset is logical: 10 pixels
        // at scale 2 move the node rects by 20.
        EXPECT_FALSE(b.replay_recording(*recording, {Pixels(10), Pixels(0)}, 2, focused));
      },
      2);
  Builder built;
  // The reference: the same buttons built directly at dx 10.
  TreeUpdate from_build = built.frame([&](A11yTreeBuilder& b) { build_buttons(b, 10, 2, focused); }, 2);
  EXPECT_EQ(from_replay.nodes, from_build.nodes);
  EXPECT_EQ(from_replay.focus, 12u);
  // Index 0 is node 11, the first to complete. It was recorded at 20 to 180 across and moves to 40
  // to 200.
  EXPECT_EQ(from_replay.nodes[0].second.bounds, (Rect{40, 20, 200, 80})) << "moved by 20 device pixels";
  EXPECT_EQ(replayed.builder.bounds_of(11), built.builder.bounds_of(11)) << "moved by 10 logical pixels";
  EXPECT_EQ(replayed.builder.focus_for(12), focused);
  // A replay is itself recorded as if the elements had been built, so a later frame can reuse it
  // in turn.
  EXPECT_EQ(replayed.builder.previous_recording(), built.builder.previous_recording());

  // A second replay in one frame collides with every id: the recording is not reproduced.
  Builder twice;
  twice.frame([&](A11yTreeBuilder& b) {
    EXPECT_FALSE(b.replay_recording(*recording, {}, 1, focused));
    // True reports that something could not be reproduced: ids 10 to 13 are already taken in this
    // frame.
    EXPECT_TRUE(b.replay_recording(*recording, {}, 1, focused));
  });
  EXPECT_TRUE(twice.builder.start_draw());
  EXPECT_FALSE(twice.builder.previous_recording_complete()) << "the next frame reuses no view from it";
}

TEST(A11yTreeBuilderTest, AReplayKeepsTheChildrenAnElementSetItself) {
  Builder recorded;
  std::shared_ptr<const A11yRecording> recording;
  recorded.frame([&](A11yTreeBuilder& b) {
    b.push_node(1, node(Role::list, "Ordered"));
    b.add_leaf_node(2, node(Role::list_item, "two"));
    b.add_leaf_node(3, node(Role::list_item, "three"));
    // The reverse of the order in which the leaves were added, so a replay that merely attached
    // children again would give {2, 3}.
    b.current_node()->children = {3, 2};
    b.set_children_set_by_element(true);
    b.pop_node();
    // Captured while the frame is still active, and after the pop, so that the pop with its flag
    // is part of it.
    recording = *b.capture_recording(0, b.recording_length());
  });
  // The last operation is the pop of node 1; its flag says that the element set the children
  // itself.
  EXPECT_EQ(recording->ops.back().flag, 1);
  Builder replayed;
  TreeUpdate update = replayed.frame([&](A11yTreeBuilder& b) { b.replay_recording(*recording, {}, 1, {}); });
  // Index 2 is node 1, which completes after its leaves 2 and 3.
  EXPECT_EQ(update.nodes[2].second.children, (std::vector<A11yNodeId>{3, 2}));
}

TEST(A11yTreeBuilderTest, RollingBackToACheckpointLeavesNoTrace) {
  FocusId focused{12, 1};
  Builder plain;
  TreeUpdate without = plain.frame([](A11yTreeBuilder& b) {
    b.push_node(1, node(Role::list, "Items"));
    b.add_leaf_node(2, node(Role::list_item, "kept"));
    b.pop_node();
  });

  Builder rolled;
  TreeUpdate with_rollback = rolled.frame([&](A11yTreeBuilder& b) {
    b.push_node(1, node(Role::list, "Items"));
    b.add_leaf_node(2, node(Role::list_item, "kept"));
    // Taken with node 1 open, so the rollback has to return to a stack that still holds it.
    A11yCheckpoint mark = b.checkpoint();
    build_buttons(b, 0, 1, focused);
    // Left open on purpose: the rollback must shorten the stack as well. If 20 stayed on it, the
    // pops below would close the wrong nodes.
    b.push_node(20, node(Role::group, "left open"));
    b.set_active_descendant(20);
    b.truncate_to(mark);
    // Id 11 was used by build_buttons after the checkpoint, so this push would be refused as a
    // repeat if the id were still known.
    EXPECT_TRUE(b.push_node(11, node(Role::button, "again"))) << "a rolled-back id may be used again";
    b.pop_node();
    b.pop_node();
  });
  Builder expected;
  TreeUpdate wanted = expected.frame([](A11yTreeBuilder& b) {
    b.push_node(1, node(Role::list, "Items"));
    b.add_leaf_node(2, node(Role::list_item, "kept"));
    b.push_node(11, node(Role::button, "again"));
    b.pop_node();
    b.pop_node();
  });
  EXPECT_EQ(with_rollback.nodes, wanted.nodes);
  EXPECT_EQ(with_rollback.focus, 0u) << "the rolled-back focus claim is gone";
  EXPECT_EQ(rolled.builder.last_update()->focus_claim, std::nullopt);
  EXPECT_EQ(rolled.builder.last_update()->active_descendant_claim, std::nullopt);
  // The recording has to be cut back too, or a later replay would bring the dropped nodes back.
  EXPECT_EQ(rolled.builder.previous_recording(), expected.builder.previous_recording());
  // Guards the comparison itself: the frame without the later push must differ, or equality would
  // prove little.
  EXPECT_NE(without.nodes, wanted.nodes);
}

TEST(A11yTreeBuilderTest, ReusedContentCarriesItsActionHandlersOver) {
  Builder b;
  std::vector<std::string> ran;
  auto handler = [&](std::string name) {
    // The name is captured by copy because the handler outlives this call; the list of runs is
    // captured by reference and collects across handlers.
    return A11yActionHandler(
        [&ran, name](const host::a11y::ActionRequest&, ElementWindow&, App&) { ran.push_back(name); });
  };
  b.frame([&](A11yTreeBuilder& builder) {
    builder.register_action_handler(1, A11yAction::click, handler("first"));
    builder.register_action_handler(1, A11yAction::click, handler("second"));
    builder.register_action_handler(2, A11yAction::focus, handler("other"));
  });
  // Entries 0 and 1 of the previous frame's log are the two click handlers of node 1. The range
  // ends before entry 2, the handler of node 2.
  b.frame([&](A11yTreeBuilder& builder) { builder.carry_over_action_handlers(0, 2); });
  A11yTreeBuilder::ActionHandlers moved = b.builder.take_action_handlers(1);
  ASSERT_EQ(moved.size(), 2u);
  testing::TestApp app;
  testing::ElementTestWindow window;
  for (auto& [action, h] : moved) h({action, 1}, window, *app.borrow());
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"})) << "both, in their order";
  EXPECT_TRUE(b.builder.take_action_handlers(2).empty()) << "outside the reused range";
  // Taking the handlers removed them from the builder, so they go back for the next frame to find.
  b.builder.put_back_action_handlers(1, std::move(moved));

  // The reused range is carried over twice: the second time finds the handlers taken.
  b.frame([&](A11yTreeBuilder& builder) {
    builder.carry_over_action_handlers(0, 2);
    builder.carry_over_action_handlers(0, 2);
    EXPECT_EQ(builder.action_log_length(), 4u) << "every entry is logged again";
  });
  // The log grew by two entries per call, but the handlers moved once: two are left, not four.
  EXPECT_EQ(b.builder.take_action_handlers(1).size(), 2u);
}

TEST(A11yTreeBuilderTest, AnElementThatReordersItsChildrenIsNotedAtThePop) {
  struct Case {
    const char* name;
    bool reorder;
    uint8_t flag;
  };
  for (const Case& c : std::vector<Case>{{"children added through the hold", false, 0},
                                         {"children reordered by the element", true, 1}}) {
    Builder b;
    b.frame([&](A11yTreeBuilder& builder) {
      builder.push_node(1, node(Role::list, "List"));
      {
        // Scoped so that the hold ends before the pop, where the node's children are compared with
        // those added through it.
        A11ySubtreeBuilder hold(builder);
        hold.node().name = "Renamed";
        EXPECT_TRUE(hold.add_child(2, node(Role::list_item, "a")));
        EXPECT_TRUE(hold.add_child(3, node(Role::list_item, "b")));
        // A refused child is not added to the list, so it does not count as a reordering in the
        // first case.
        EXPECT_FALSE(hold.add_child(3, node(Role::list_item, "again")));
        if (c.reorder) std::swap(hold.node().children[0], hold.node().children[1]);
      }
      builder.pop_node();
    });
    // The last recorded operation is the pop of node 1, which carries the flag.
    EXPECT_EQ(b.builder.previous_recording().back().flag, c.flag) << c.name;
    EXPECT_EQ(b.builder.last_update()->update.nodes[2].second.name, "Renamed") << c.name;
  }
}

// No frame was started, so no node is on the stack. The whole block runs in the child process,
// which leaves open whether the constructor or node() ends the program.
TEST(A11yTreeBuilderDeathTest, AHoldWithoutAnOpenNodeIsABrokenContract) {
  Builder b;
  EXPECT_DEATH(
      {
        A11ySubtreeBuilder hold(b.builder);
        hold.node();
      },
      "A11ySubtreeBuilder exists only while its element's node is on the stack");
}

}  // namespace
}  // namespace brix
