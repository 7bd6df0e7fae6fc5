// Divs as assistive tools see them through a window: the nodes they push, the focus they
// claim and the actions that reach their listeners.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using host::a11y::Role;
using testing::TestApp;

// Each field counts the calls of one listener. Autostart has two fields because a click on it can
// arrive by two routes, and the tests must tell which one was taken.
struct Counts {
  int save_clicks = 0;
  int autostart_actions = 0;
  int autostart_clicks = 0;
};

// Takes the div by value so that a finished builder chain can be moved in. The size is set here
// because `style()` gives a reference to refine, not a `Div&&` to chain on.
Div sized(Div d, float w, float h) {
  d.style().size = {Length::pixels(w), Length::pixels(h)};
  return d;
}

// A form: a group holding a Save button and an Autostart check box with its own click
// handler, a focusable box with an id but no role, and a box with a role but no id.
struct Form {
  // Not owned: it points at the fixture's `counts`, and the listeners copy the pointer, so the
  // struct has to stay in place while the window lives.
  Counts* counts;
  Div render(Window&, Context<Form>&) {
    // Save has a click listener but no handler for the click action, so an assistive click can
    // only be counted by way of `on_click`.
    Div save = sized(div()
                         .id("save")
                         .role(Role::button)
                         .a11y_label("Save")
                         .focusable()
                         .on_click([c = counts](const ClickEvent&, ElementWindow&, App&) { ++c->save_clicks; }),
                     80, 30);
    // Autostart has both a click listener and a handler for the click action, which is what shows
    // the precedence between them. It is not focusable, so it should offer no focus action.
    Div autostart =
        sized(div()
                  .id("autostart")
                  .role(Role::check_box)
                  .a11y(A11yProps{.label = SharedString("Autostart"), .toggled = host::a11y::Toggled::on})
                  .on_click([c = counts](const ClickEvent&, ElementWindow&, App&) { ++c->autostart_clicks; })
                  .on_a11y_action(A11yAction::click, [c = counts](const host::a11y::ActionRequest&, ElementWindow&,
                                                                  App&) { ++c->autostart_actions; }),
              140, 30);
    Div group = div()
                    .id("form")
                    .role(Role::group)
                    .a11y_label("Form")
                    .child(AnyElement(std::move(save)))
                    .child(AnyElement(std::move(autostart)));
    // The flex row sets the two controls side by side: Save from x 0 to 80, Autostart from 80 to
    // 80 + 140 = 220.
    group.style().display = Display::Flex;
    // The last two boxes each lack one half of what a node needs, the first a role and the second
    // an id, so neither may add to the tree.
    Div root = div()
                   .child(AnyElement(std::move(group)))
                   .child(AnyElement(sized(div().id("plain").focusable(), 10, 10)))
                   .child(AnyElement(sized(div().role(Role::button).a11y_label("Anonymous"), 10, 10)));
    root.style().display = Display::Flex;
    root.style().flex_direction = FlexDirection::Column;
    return root;
  }
};

// Members are initialized in the order of declaration, and the order matters: `open()` uses `app`
// and the address of `counts`, and `native` reads the window list that `open()` has added to.
struct FormWindow {
  TestApp test;
  // An optional, so that a test can give up the borrow with `reset()`, let queued tasks run, and
  // take it again with `emplace()`.
  std::optional<AppMut> app{test.borrow()};
  Counts counts;
  std::optional<AnyWindowHandle> opened = open();
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();

  // The window's tasks of an activation run before the App goes.
  ~FormWindow() {
    // The borrow ends first, so that the queued tasks find the App free.
    app.reset();
    test.run_until_parked();
  }
  // Turns a failure into nullopt instead of asserting, since gtest's ASSERT macros need a function
  // returning void. Each test checks `opened` before it uses the window.
  std::optional<AnyWindowHandle> open() {
    base::Result<AnyWindowHandle> handle = (*app)->open_window<Form>(
        {}, [&](Window&, App& app) { return app.new_entity<Form>([&](Context<Form>&) { return Form{&counts}; }); });
    return handle ? std::optional(*handle) : std::nullopt;
  }
  // Needs `opened` to hold a window. A failed assertion in here returns from this helper only; the
  // test goes on.
  template <class F>
  void in_window(F f) {
    ASSERT_TRUE((*app)->update_window(opened->id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  }
  // Returns the newest update in the list. With no tool listening a draw adds none, so this gives
  // the previous one, and at least one must exist. The reference points into a list that later
  // draws append to, so tests copy what they keep.
  const host::a11y::TreeUpdate& draw() {
    in_window([](Window& window, App& app) { window.draw(app).clear(app.element_arena()); });
    return native->a11y_updates.back();
  }
};

// Finds the first node of that name, or gives null. `id` is written only on a match. The pointer
// leads into `update`, so the update must outlive it: pass a kept copy, not a temporary.
const A11yNode* named(const host::a11y::TreeUpdate& update, const std::string& name, A11yNodeId* id = nullptr) {
  for (const auto& [node_id, node] : update.nodes) {
    if (node.name != name) continue;
    if (id) *id = node_id;
    return &node;
  }
  return nullptr;
}

TEST(DivA11yTest, NoTreeIsBuiltUntilAToolAsksAndThenEveryFrameSendsOne) {
  FormWindow f;
  ASSERT_TRUE(f.opened);
  // Draws without `draw()`, which would read the last entry of a list that is still empty here.
  f.in_window([](Window& window, App& app) { window.draw(app).clear(app.element_arena()); });
  EXPECT_TRUE(f.native->a11y_updates.empty());
  ASSERT_TRUE(f.native->a11y_activation);
  std::optional<host::a11y::TreeUpdate> initial = f.native->a11y_activation->request_initial_tree();
  ASSERT_TRUE(initial);
  EXPECT_EQ(initial->root, A11yNodeId{0});
  // `at(0)` is a position in the list, not a node id; the entry is a pair of id and node.
  EXPECT_EQ(initial->nodes.at(0).second.role, Role::window);
  // Activation leaves work queued that needs the App, so the borrow is released, the tasks run,
  // and the borrow is taken again before the window is looked at.
  f.app.reset();
  f.test.run_until_parked();
  f.app.emplace(f.test.borrow());
  f.in_window([](Window& window, App&) { EXPECT_TRUE(window.full_redraw()) << "activation refreshes the window"; });
  // Two draws give two updates. The initial tree was handed back by the call itself and is not in
  // this list.
  f.draw();
  f.draw();
  EXPECT_EQ(f.native->a11y_updates.size(), 2u);

  f.native->a11y_deactivation();
  f.draw();
  EXPECT_EQ(f.native->a11y_updates.size(), 2u) << "a tool gone, no tree";
}

TEST(DivA11yTest, DivsWithAnIdAndARolePushTheirNodes) {
  FormWindow f;
  ASSERT_TRUE(f.opened);
  // Asking for the initial tree is what turns updates on; its result is not needed here.
  f.native->a11y_activation->request_initial_tree();
  host::a11y::TreeUpdate update = f.draw();

  A11yNodeId form_id = 0, save_id = 0, autostart_id = 0;
  const A11yNode* form = named(update, "Form", &form_id);
  const A11yNode* save = named(update, "Save", &save_id);
  const A11yNode* autostart = named(update, "Autostart", &autostart_id);
  ASSERT_TRUE(form && save && autostart);
  EXPECT_EQ(update.nodes.size(), 4u) << "the window, the group and its two controls; no node without id or role";
  // The root is the last entry, after its descendants, and has id 0. The ids above start at 0 too,
  // so a control that was not found would look like the root.
  EXPECT_EQ(update.nodes.back().first, A11yNodeId{0});
  EXPECT_EQ(update.nodes.back().second.children, std::vector<A11yNodeId>{form_id});
  EXPECT_EQ(form->children, (std::vector<A11yNodeId>{save_id, autostart_id}));

  struct Expected {
    const A11yNode* node;
    Role role;
    // Edges, not a size: Autostart's {80, 0, 220, 30} runs from x 80 to x 220, which is 140 wide.
    host::a11y::Rect bounds;
    std::vector<A11yAction> actions;
  };
  // The group is stretched across the column, hence 800 wide, and is as high as its controls, 30.
  // Only Save is focusable, so only Save lists the focus action.
  for (const Expected& e : std::vector<Expected>{
           {form, Role::group, {0, 0, 800, 30}, {}},
           {save, Role::button, {0, 0, 80, 30}, {A11yAction::click, A11yAction::focus}},
           {autostart, Role::check_box, {80, 0, 220, 30}, {A11yAction::click}},
       }) {
    EXPECT_EQ(e.node->role, e.role) << e.node->name;
    EXPECT_EQ(e.node->bounds, e.bounds) << e.node->name;
    EXPECT_EQ(e.node->actions, e.actions) << e.node->name;
  }
  EXPECT_EQ(autostart->properties.toggled, host::a11y::Toggled::on);
  EXPECT_EQ(update.focus, A11yNodeId{0}) << "nothing is focused";
}

TEST(DivA11yTest, ActionsReachTheElementsListenersAndTheFocusFollows) {
  FormWindow f;
  ASSERT_TRUE(f.opened);
  f.native->a11y_activation->request_initial_tree();
  host::a11y::TreeUpdate update = f.draw();
  A11yNodeId save_id = 0, autostart_id = 0;
  ASSERT_TRUE(named(update, "Save", &save_id) && named(update, "Autostart", &autostart_id));

  f.in_window([&](Window& window, App& app) {
    window.perform_a11y_action({A11yAction::click, save_id}, app);
    window.perform_a11y_action({A11yAction::click, autostart_id}, app);
  });
  EXPECT_EQ(f.counts.save_clicks, 1) << "a click at the button's click point";
  EXPECT_EQ(f.counts.autostart_actions, 1);
  EXPECT_EQ(f.counts.autostart_clicks, 0) << "a node's own click handler takes the click";

  // The tree shows a new focus from the next frame on, so a draw comes before the check.
  update = f.draw();
  EXPECT_EQ(update.focus, save_id) << "the click's press focused the button";
  // Clears the focus and draws a frame without it, so that the focus seen afterwards can only come
  // from the focus action.
  f.in_window([&](Window& window, App& app) {
    window.blur(app);
    window.draw(app).clear(app.element_arena());
    window.perform_a11y_action({A11yAction::focus, save_id}, app);
    EXPECT_FALSE(window.focus_id().is_none());
    window.perform_a11y_action({A11yAction::click, A11yNodeId{12345}}, app);
  });
  EXPECT_EQ(f.draw().focus, save_id);
  EXPECT_EQ(f.counts.save_clicks, 1) << "a node that is not there does nothing";

  f.in_window([&](Window& window, App& app) {
    window.perform_a11y_action({A11yAction::blur, save_id}, app);
    EXPECT_TRUE(window.focus_id().is_none()) << "a blur the node does not handle clears the focus";
  });
  EXPECT_EQ(f.draw().focus, A11yNodeId{0}) << "nothing is focused";
}

TEST(DivA11yTest, AToolOnAThreadOfItsOwnIsHeardInOrderOnTheMainThreadOnceTheAppIsFree) {
  FormWindow f;
  ASSERT_TRUE(f.opened);
  f.native->a11y_activation->request_initial_tree();
  host::a11y::TreeUpdate update = f.draw();
  A11yNodeId save_id = 0;
  ASSERT_TRUE(named(update, "Save", &save_id));
  // Starts from no focus, so that the focus checked at the end must come from the tool's clicks.
  f.in_window([](Window& window, App& app) { window.blur(app); });

  // The tool asks while the App is borrowed here: its calls only queue.
  std::thread tool([&] {
    f.native->a11y_activation->request_initial_tree();
    f.native->a11y_action->do_action({A11yAction::click, save_id});
    f.native->a11y_action->do_action({A11yAction::click, save_id});
  });
  // The join returns although the App is still borrowed here, which shows that the tool's calls do
  // not wait for it; if they did, this would deadlock.
  tool.join();
  EXPECT_EQ(f.counts.save_clicks, 0) << "nothing of the window runs on the tool's thread";
  f.app.reset();
  f.test.run_until_parked();
  f.app.emplace(f.test.borrow());
  EXPECT_EQ(f.counts.save_clicks, 2) << "both clicks, each in an update of the window";
  EXPECT_EQ(f.draw().focus, save_id) << "the clicks' presses focused the button";
}

// A focusable element with an id but no role registers its node id, and a focus on it is
// reported once.
struct Plain {
  // Not owned: the test holds the handle, so it can focus the element from outside the view.
  FocusHandle* focus;
  Div render(Window&, Context<Plain>&) { return sized(div().id("plain").track_focus(*focus), 10, 10); }
};

TEST(DivA11yTest, AFocusedElementWithoutARoleIsReportedOnce) {
  TestApp test;
  std::optional<AppMut> app{test.borrow()};
  FocusHandle focus((*app)->focus_handles());
  base::Result<AnyWindowHandle> opened = (*app)->open_window<Plain>(
      {}, [&](Window&, App& app) { return app.new_entity<Plain>([&](Context<Plain>&) { return Plain{&focus}; }); });
  ASSERT_TRUE(opened);
  test.platform->windows().back()->a11y_activation->request_initial_tree();
  // Empties the capture, so that only lines logged from here on are counted.
  testing::LogCapture::installed().take();
  ASSERT_TRUE((*app)->update_window(opened->id, [&](AnyView, Window& window, App& app) {
    window.focus(focus, app);
    // Three frames with the same focus: a report made per frame would give three lines instead of
    // one.
    for (int i = 0; i < 3; ++i) window.draw(app).clear(app.element_arena());
  }));
  std::vector<std::string> infos;
  for (const auto& line : testing::LogCapture::installed().take()) {
    if (line.target == "brix::window::a11y") infos.push_back(line.message);
  }
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find("has no accessibility node (it has an id but no role)"), std::string::npos) << infos[0];
  // With no node to carry the focus, the update names the root.
  EXPECT_EQ(test.platform->windows().back()->a11y_updates.back().focus, A11yNodeId{0});
  app.reset();
  test.run_until_parked();
}

}  // namespace
}  // namespace brix
