/*
 * Sends key presses, modifier changes and pointer events into a window and compares what
 * listeners, observers and text fields logged with the expected order. KeyFixture opens the window
 * with a small tree of KeyNode elements, draws it once so that there is a rendered dispatch tree,
 * and offers helpers that each enter the window for one step. Time is the dispatcher's clock,
 * moved by hand through wait, so the one-second limit can be checked to the millisecond. Tests
 * that change the tree must draw again before they dispatch, because keys go through the rendered
 * frame.
 */
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/test_actions.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework/window/window_input_handler.h"

namespace brix {
namespace {

using testing::ActionX;
using testing::ActionY;
using testing::TestApp;
using Log = std::vector<std::string>;
using namespace std::chrono_literals;

std::string phase_name(DispatchPhase phase) { return phase == DispatchPhase::Capture ? "capture" : "bubble"; }

Keystroke key(std::string_view text) { return Keystroke::parse(text).take(); }

// An element that gives its dispatch node what `register` says while it paints, as an
// interactive element does, then paints its children.
struct KeyNode {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  // May be empty, in which case the element only holds its children.
  std::function<void(Window&, App&)> register_node;
  std::vector<AnyElement> children{};

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                     App& app) {
    std::vector<LayoutId> ids;
    for (AnyElement& child : children) ids.push_back(child.request_layout(window, app));
    return {window.request_layout(Style{}, ids), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, ElementWindow& window,
                          App& app) {
    for (AnyElement& child : children) child.prepaint(window, app);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
             ElementWindow& window, App& app) {
    // Runs before the children paint, so a parent's focus id and listeners are registered ahead of
    // theirs.
    if (register_node) register_node(static_cast<Window&>(window), app);
    for (AnyElement& child : children) child.paint(window, app);
  }
};

struct KeyFixture;

// The root view of the key tests: what the fixture's `build` renders, every frame anew.
struct KeyTreeView {
  // A plain pointer back to the fixture that opened the window. The fixture's callbacks capture
  // its address too, so it must not be moved.
  KeyFixture* fixture;
  AnyElement render(Window& window, Context<KeyTreeView>&);
};

// A window whose root view renders a root node ("Workspace") and two focusable children
// ("Editor" and "Panel"), with the keymap's bindings, logging what reaches them.
struct KeyFixture {
  // Declared first and therefore destroyed last, after the handles and subscriptions that were
  // made from it.
  TestApp test;
  AnyWindowHandle handle;
  FocusHandle editor{test.borrow()->focus_handles()};
  FocusHandle panel{test.borrow()->focus_handles()};
  Log log;
  std::vector<Subscription> subscriptions;
  // Called on every render of the root view. A test that assigns another function has to refresh
  // and draw before the new tree receives events.
  std::function<AnyElement(Window&)> build = [this](Window&) { return workspace(); };
  // The text field the editor is, once a test gives it one.
  std::shared_ptr<InputHandler> field;
  // Goes up once per paint of the default tree, which lets a test count full redraws.
  size_t workspace_paints = 0;

  // Each pair is a keystroke text and the action it triggers: 'X' gives ActionX and any other
  // letter ActionY. The bindings name no context, so they apply wherever the focus is.
  explicit KeyFixture(std::initializer_list<std::pair<std::string_view, char>> bindings = {}) {
    std::vector<KeyBinding> list;
    for (auto [keys, action] : bindings) {
      list.push_back(action == 'X' ? KeyBinding::make(keys, ActionX()) : KeyBinding::make(keys, ActionY()));
    }
    test.borrow()->keymap()->borrow_mut()->add_bindings(std::move(list));
    subscriptions.push_back(test.borrow()->observe_keystrokes([this](const KeystrokeEvent& e, Window&, App&) {
      // The action's name is added only when a binding handled the key: "observed ctrl-s test::X"
      // against a plain "observed ctrl-x".
      log.push_back("observed " + keystroke_text(e.keystroke) +
                    (e.action ? " " + std::string(e.action->name()) : std::string()));
    }));
    {
      // This borrow ends with the block, before in_window takes one of its own.
      AppMut app = test.borrow();
      base::Result<AnyWindowHandle> opened = app->open_window<KeyTreeView>({}, [this](Window&, App& app) {
        return app.new_entity<KeyTreeView>([this](Context<KeyTreeView>&) { return KeyTreeView{this}; });
      });
      if (!opened) base::fatal(opened.error().to_string());
      handle = *opened;
    }
    in_window([&](Window& window, App& app) {
      subscriptions.push_back(window.observe_pending_input([this](Window& w, App&) {
        log.push_back("pending [" + keystrokes_text(std::span<const Keystroke>(w.pending_keystrokes())) + "]");
      }));
      // Without this first draw the rendered dispatch tree would not yet hold the editor and the
      // panel.
      window.draw(app).clear(app.element_arena());
    });
    // Starts every test from an empty log, whatever opening and drawing the window wrote.
    log.clear();
  }

  // Builds an element whose parts are optional. Without a name it registers neither listeners nor
  // the key context, though it still takes its focus id. The focus pointer is kept for painting,
  // so it must point at something that lives as long as the element, such as a member of the
  // fixture.
  AnyElement node(std::optional<std::string_view> context, const FocusHandle* focus, std::optional<std::string> name,
                  std::vector<AnyElement> children = {}) {
    std::optional<KeyContext> key_context;
    if (context) key_context = KeyContext::parse(*context);
    return AnyElement(KeyNode{[this, key_context, focus, name](Window& window, App&) {
                                if (focus) window.set_focus_id(focus->id());
                                if (!name) return;
                                ElementKeyListeners listeners = listen(*name);
                                listeners.key_context = key_context;
                                register_element_dispatch(listeners, window);
                              },
                              std::move(children)});
  }

  // The root logs as "root" and the editor as "editor". The panel can be focused but has no
  // listeners and no context, so keys pressed there show up at the root alone. The third child
  // draws nothing: it counts paints and, once a test has set a field, hands that field to the
  // window as the editor's input handler on every paint.
  AnyElement workspace() {
    std::vector<AnyElement> children;
    children.push_back(node("Editor", &editor, "editor"));
    children.push_back(node(std::nullopt, &panel, std::nullopt));
    children.push_back(AnyElement(KeyNode{[this](Window& window, App& app) {
      ++workspace_paints;
      if (field) {
        window.handle_input(
            editor, std::make_unique<WindowInputHandler>(AsyncWindowContext(window.id(), app.async_handle()), field));
      }
    }}));
    return node("Workspace", nullptr, "root", std::move(children));
  }

  // Makes listeners that log under the given name: both phases for the two actions, but only the
  // bubble phase for key presses.
  ElementKeyListeners listen(std::string name) {
    ElementKeyListeners listeners;
    for (TypeId type : {TypeId::of<ActionX>(), TypeId::of<ActionY>()}) {
      listeners.actions.push_back(
          {type, std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>(
                     [this, name](const Action& a, DispatchPhase phase, Window&, App& app) {
                       log.push_back(name + " " + phase_name(phase) + " " + std::string(a.name()));
                       // Only the editor handles actions; the root lets them through.
                       if (name == "root") app.set_propagate_event(true);
                     })});
    }
    listeners.key_down.emplace_back([this, name](const KeyDownEvent& down, DispatchPhase phase, Window&, App&) {
      // Leaving out the capture phase gives one line per node, with the editor before the root.
      if (phase == DispatchPhase::Bubble) log.push_back(name + " key " + keystroke_text(down.keystroke));
    });
    return listeners;
  }

  // Borrows the app for one step inside the window. The callback runs before this returns, so
  // callers may capture their locals by reference; a failed update fails the test.
  template <class F>
  void in_window(F&& f) {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) { f(window, app); }));
  }
  // Sends one key press without a character. Such a key cannot count as text, so the text rules
  // stay out of tests that use this helper.
  DispatchEventResult press(std::string_view text) {
    DispatchEventResult result;
    in_window([&](Window& window, App& app) { result = window.dispatch_input(KeyDownEvent{key(text), false}, app); });
    return result;
  }
  // Takes the complete set of modifiers held after the change, not the one that changed; an empty
  // value means that all were released.
  void modifiers(Modifiers held) {
    in_window([&](Window& window, App& app) { window.dispatch_input(ModifiersChangedEvent{held}, app); });
  }
  void focus(const FocusHandle& target) {
    in_window([&](Window& window, App& app) { window.focus(target, app); });
    test.run_until_parked();
  }
  std::vector<Keystroke> pending() {
    std::vector<Keystroke> keys;
    in_window([&](Window& window, App&) { keys = window.pending_keystrokes(); });
    return keys;
  }
  // Moves the clock and then runs what became due, so the effects of a timer are in the log on
  // return.
  void wait(Duration span) {
    test.platform->dispatcher()->advance_clock(span);
    test.run_until_parked();
  }
};

AnyElement KeyTreeView::render(Window& window, Context<KeyTreeView>&) { return fixture->build(window); }

// ctrl-k is only the start of a binding and types nothing, which gives it no timer. Five seconds
// later it still waits, and ctrl-s completes the sequence. The action is logged before the
// observers, and the emptied pending input comes last.
TEST(WindowKeysTest, ASequenceWaitsWithoutATimerThenFires) {
  KeyFixture f{{"ctrl-k ctrl-s", 'X'}};
  f.focus(f.editor);
  f.log.clear();
  EXPECT_FALSE(f.press("ctrl-k").propagate) << "the first key is consumed for now";
  EXPECT_EQ(f.log, (Log{"pending [ctrl-k]"}));
  f.wait(5s);
  EXPECT_EQ(f.pending().size(), 1u) << "no timer: it waits for the next key";

  f.log.clear();
  EXPECT_FALSE(f.press("ctrl-s").propagate);
  EXPECT_EQ(f.log, (Log{"root capture test::X", "editor capture test::X", "editor bubble test::X",
                        "observed ctrl-s test::X", "pending []"}));
}

// ctrl-x fits no binding after ctrl-k, so ctrl-k is replayed to the listeners first. It has no
// "observed" line because a replayed key without a handled binding skips the observers, while the
// fresh ctrl-x is reported to them.
TEST(WindowKeysTest, AnUnboundContinuationReplaysThePrefixFirst) {
  KeyFixture f{{"ctrl-k ctrl-s", 'X'}};
  f.focus(f.editor);
  f.press("ctrl-k");
  f.log.clear();
  EXPECT_TRUE(f.press("ctrl-x").propagate) << "nothing handled ctrl-x";
  EXPECT_EQ(f.log, (Log{"editor key ctrl-k", "root key ctrl-k", "editor key ctrl-x", "root key ctrl-x",
                        "observed ctrl-x", "pending []"}));
}

// ctrl-k is bound and also starts a longer binding, so it waits with a timer. After 999 ms nothing
// has happened; the next millisecond completes the second and ActionY fires. Here "pending []"
// comes first, since the timeout clears the input before it replays.
TEST(WindowKeysTest, APrefixWithItsOwnBindingFiresItAfterASecond) {
  KeyFixture f{{"ctrl-k", 'Y'}, {"ctrl-k ctrl-s", 'X'}};
  f.focus(f.editor);
  f.press("ctrl-k");
  f.log.clear();
  f.wait(999ms);
  EXPECT_EQ(f.log, Log{});
  f.wait(1ms);
  EXPECT_EQ(f.log, (Log{"pending []", "root capture test::Y", "editor capture test::Y", "editor bubble test::Y",
                        "observed ctrl-k test::Y"}));
  EXPECT_TRUE(f.pending().empty());
}

// ctrl-k is pressed at 0 ms and ctrl-s at 600 ms. The first timer would have ended at 1000 ms, yet
// at 1200 ms the log is still empty. The restarted one ends at 1600 ms and fires the two-key
// binding, as the third key did not come.
TEST(WindowKeysTest, AFurtherKeyRestartsTheSecond) {
  KeyFixture f{{"ctrl-k", 'Y'}, {"ctrl-k ctrl-s", 'X'}, {"ctrl-k ctrl-s ctrl-t", 'X'}};
  f.focus(f.editor);
  f.press("ctrl-k");
  f.wait(600ms);
  f.press("ctrl-s");
  f.log.clear();
  f.wait(600ms);
  EXPECT_EQ(f.log, Log{}) << "the extended input stays timed, from its last key";
  f.wait(400ms);
  EXPECT_EQ(f.log, (Log{"pending []", "root capture test::X", "editor capture test::X", "editor bubble test::X",
                        "observed ctrl-s test::X"}));
}

TEST(WindowKeysTest, MovingTheFocusDropsPendingKeystrokes) {
  KeyFixture f{{"ctrl-k", 'Y'}, {"ctrl-k ctrl-s", 'X'}};
  f.focus(f.editor);
  f.press("ctrl-k");
  f.focus(f.panel);
  EXPECT_TRUE(f.pending().empty());
  f.log.clear();
  f.wait(2s);
  EXPECT_EQ(f.log, Log{}) << "dropped without replay";
  f.press("ctrl-s");
  // Had ctrl-k still been waiting, this would have completed the longer binding. Alone ctrl-s is
  // unbound, and from the panel only the root hears it.
  EXPECT_EQ(f.log, (Log{"root key ctrl-s", "observed ctrl-s", "pending []"}));
}

// The first half taps shift by itself and fires its binding. The second half releases shift after
// a key, then releases a control and shift chord one modifier at a time, and neither may count as
// a tap.
TEST(WindowKeysTest, ALoneModifierTapIsAKeystrokeNamedAfterIt) {
  KeyFixture f{{"shift", 'X'}};
  f.focus(f.panel);
  f.log.clear();
  f.modifiers(Modifiers{.shift = true});
  f.modifiers(Modifiers{});
  // The panel listens to nothing: the root alone hears it, and lets the action through to the
  // keys.
  EXPECT_EQ(f.log,
            (Log{"root capture test::X", "root bubble test::X", "root key shift", "observed shift", "pending []"}));

  f.log.clear();
  f.modifiers(Modifiers{.shift = true});
  f.press("shift-a");
  f.modifiers(Modifiers{});
  f.modifiers(Modifiers{.control = true});
  f.modifiers(Modifiers{.control = true, .shift = true});
  f.modifiers(Modifiers{.shift = true});
  f.modifiers(Modifiers{});
  // Other lines, such as the press of shift-a, are allowed; only the bound action must be absent.
  for (const std::string& line : f.log) EXPECT_EQ(line.find("test::X"), std::string::npos) << line;
}

// The first dispatch adds nothing to the log, because its handle was not painted and there is no
// fallback to the root. The second shows that a painted focus gets the action in the same window.
TEST(WindowKeysTest, ActionsAtAnUnpaintedFocusGoNowhere) {
  KeyFixture f;
  FocusHandle unpainted(f.test.borrow()->focus_handles());
  f.in_window([&](Window& window, App& app) {
    window.dispatch_action_at_focus(unpainted.id(), ActionX(), app);
    window.dispatch_action_at_focus(f.editor.id(), ActionY(), app);
  });
  EXPECT_EQ(f.log, (Log{"root capture test::Y", "editor capture test::Y", "editor bubble test::Y"}));
}

// Global and node listeners around one dispatch from the editor.
TEST(WindowKeysTest, CaptureRunsRootFirstBubbleTargetFirstAndGlobalsLastInReverse) {
  // One dispatch with two switches: whether the root stops the action during capture, and whether
  // the editor lets it pass during bubble.
  struct Case {
    std::string what;
    bool root_capture_stops;
    bool editor_bubble_lets_through;
    Log expected;
  };
  for (const Case& c : {
           Case{"the editor handles it",
                false,
                false,
                {"global 1 capture", "global 2 capture", "root capture", "editor capture", "editor bubble"}},
           Case{"a capture listener on the root stops it",
                true,
                false,
                {"global 1 capture", "global 2 capture", "root capture"}},
           Case{"unhandled by nodes it reaches the globals in reverse until one keeps it",
                false,
                true,
                {"global 1 capture", "global 2 capture", "root capture", "editor capture", "editor bubble",
                 "root bubble", "global 2 bubble"}},
       }) {
    TestApp test;
    AnyWindowHandle handle = testing::open_test_window(*test.borrow());
    FocusHandle editor(test.borrow()->focus_handles());
    Log log;
    AppMut app = test.borrow();
    for (std::string name : {"global 1", "global 2"}) {
      app->on_action<ActionX>([&log, name](const ActionX&, DispatchPhase phase, App& app) {
        log.push_back(name + " " + phase_name(phase));
        // Only the first global listener lets the action through. Bubble reaches the globals in
        // reverse, so global 2 runs first and keeps the action, and "global 1 bubble" appears in
        // no expected log.
        if (name == "global 1") app.set_propagate_event(true);
      });
    }
    auto node_listener = [&](std::string name) {
      return std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>(
          [&log, &c, name](const Action&, DispatchPhase phase, Window&, App& app) {
            log.push_back(name + " " + phase_name(phase));
            if (name == "root" && phase == DispatchPhase::Capture && c.root_capture_stops) app.stop_propagation();
            // The root lets the action pass on, so what follows depends on the editor's choice and
            // on the global listeners.
            if (name == "root" && phase == DispatchPhase::Bubble) app.set_propagate_event(true);
            if (name == "editor" && phase == DispatchPhase::Bubble && c.editor_bubble_lets_through) {
              app.set_propagate_event(true);
            }
          });
    };
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      // The nodes are pushed by hand into the next frame's tree. The second push happens while the
      // first node is open, which makes the editor a child of the root.
      DispatchTree& tree = window.next_dispatch_tree();
      tree.push_node();
      tree.on_action(TypeId::of<ActionX>(), node_listener("root"));
      tree.push_node();
      tree.set_focus_id(editor.id());
      tree.on_action(TypeId::of<ActionX>(), node_listener("editor"));
      // The draw turns the next frame into the rendered one, whose tree the dispatch below reads.
      window.draw(app).clear(app.element_arena());
      window.dispatch_action_at_focus(editor.id(), ActionX(), app);
    }));
    EXPECT_EQ(log, c.expected) << c.what;
  }
}

// The stops are inserted editor first but have the indexes 2 and 1, so the panel must come first.
// From no focus the steps go panel, editor and round to the panel, and one step back from there
// wraps to the editor.
TEST(WindowKeysTest, TabNavigationFollowsTheRenderedTabStops) {
  KeyFixture f;
  f.editor.set_tab_index(2);
  f.editor.set_tab_stop(true);
  f.panel.set_tab_index(1);
  f.panel.set_tab_stop(true);
  FocusId focused;
  f.in_window([&](Window& window, App& app) {
    window.next_tab_stops().insert(f.editor);
    window.next_tab_stops().insert(f.panel);
    window.focus_next(app);
    EXPECT_EQ(window.focus_id(), FocusId{}) << "the map filled is the next frame's";
    window.draw(app).clear(app.element_arena());
    window.focus_next(app);
    EXPECT_EQ(window.focus_id(), f.panel.id());
    window.focus_next(app);
    EXPECT_EQ(window.focus_id(), f.editor.id());
    window.focus_next(app);
    EXPECT_EQ(window.focus_id(), f.panel.id());
    window.focus_prev(app);
    focused = window.focus_id();
  });
  EXPECT_EQ(focused, f.editor.id());
}

// The editor's path has both the Workspace and the Editor context, and the deeper one decides,
// giving ctrl-e. The panel has no context of its own, so only Workspace applies and gives ctrl-w.
// "Menu" matches neither binding.
TEST(WindowKeysTest, BindingForActionReadsTheContextsOfThePath) {
  KeyFixture f;
  f.test.borrow()->keymap()->borrow_mut()->add_bindings(
      {KeyBinding::make("ctrl-w", ActionX(), "Workspace"), KeyBinding::make("ctrl-e", ActionX(), "Editor")});
  f.in_window([&](Window& window, App&) {
    auto keys = [](const std::optional<KeyBinding>& b) {
      return b ? keystrokes_text(std::span<const BindingKeystroke>(b->keystrokes)) : std::string("none");
    };
    EXPECT_EQ(keys(window.binding_for_action_in(ActionX(), f.editor)), "ctrl-e");
    EXPECT_EQ(keys(window.binding_for_action_in(ActionX(), f.panel)), "ctrl-w");
    EXPECT_EQ(keys(window.binding_for_action_in_context(ActionX(), KeyContext::parse("Menu"))), "none");
    // The two are siblings under the root, so neither contains the other.
    EXPECT_FALSE(window.focus_id_contains(f.editor.id(), f.panel.id()));
  });
}

TEST(WindowKeysTest, AnElementsListenersMoveIntoItsNodeUnderItsKeyContext) {
  KeyFixture f;
  f.test.borrow()->keymap()->borrow_mut()->add_bindings({KeyBinding::make("ctrl-a", ActionX(), "Form")});
  f.focus(f.editor);
  // Replaces the whole tree by one form node inside an empty wrapper; the refresh and draw further
  // down bring it into the rendered frame.
  f.build = [&](Window&) {
    std::vector<AnyElement> form;
    form.push_back(AnyElement(KeyNode{[&](Window& window, App&) {
      // The panel is not focused, so this call leaves the frame's focus unset. The second call
      // matches the focus and is the one that the frame notes.
      window.set_focus_id(f.panel.id());
      window.set_focus_id(f.editor.id());
      ElementKeyListeners listeners;
      listeners.key_context = KeyContext::parse("Form");
      listeners.key_down.emplace_back([&](const KeyDownEvent& e, DispatchPhase phase, Window&, App&) {
        f.log.push_back("down " + keystroke_text(e.keystroke) + " " + phase_name(phase));
      });
      listeners.key_up.emplace_back([&](const KeyUpEvent& e, DispatchPhase phase, Window&, App&) {
        f.log.push_back("up " + keystroke_text(e.keystroke) + " " + phase_name(phase));
      });
      listeners.modifiers_changed.push_back(
          std::make_shared<base::UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)>>(
              [&](const ModifiersChangedEvent&, Window&, App&) { f.log.push_back("modifiers"); }));
      listeners.actions.push_back(
          {TypeId::of<ActionX>(),
           std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>(
               [&](const Action& a, DispatchPhase phase, Window&, App&) {
                 f.log.push_back("form " + phase_name(phase) + " " + std::string(a.name()));
               })});
      register_element_dispatch(listeners, window);
      // Registering moves the lists into the node, so the local ones must be empty afterwards.
      EXPECT_TRUE(listeners.key_down.empty() && listeners.key_up.empty() && listeners.modifiers_changed.empty() &&
                  listeners.actions.empty());
      // Added to the same node after the element's own listeners. Within a node the order of
      // registration holds in both phases, so "up b" comes before "window up" in capture and in
      // bubble.
      window.on_key_event<KeyUpEvent>([&](const KeyUpEvent&, DispatchPhase phase, Window&, App&) {
        f.log.push_back("window up " + phase_name(phase));
      });
    }}));
    return AnyElement(KeyNode{nullptr, std::move(form)});
  };
  f.in_window([&](Window& window, App& app) {
    window.refresh();
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(window.rendered_frame().focus, std::optional<FocusId>(f.editor.id()));
  });
  f.log.clear();
  f.press("ctrl-a");
  f.press("b");
  f.in_window([&](Window& window, App& app) {
    window.dispatch_input(KeyUpEvent{key("b")}, app);
    window.dispatch_input(ModifiersChangedEvent{Modifiers{.shift = true}}, app);
  });
  // ctrl-a matches through the Form context, and the action listener keeps it, so there is no
  // "down ctrl-a" line. The unbound b passes through the key listeners in both phases and is then
  // observed.
  EXPECT_EQ(f.log, (Log{"form capture test::X", "form bubble test::X", "observed ctrl-a test::X", "pending []",
                        "down b capture", "down b bubble", "observed b", "pending []", "up b capture",
                        "window up capture", "up b bubble", "window up bubble", "modifiers"}));
}

// The id belongs to the editor, but the window has no focus at this point, so set_focus_id marks
// the node and leaves the frame's focus empty.
TEST(WindowKeysTest, AFrameNotesTheFocusOnlyWhenItPaintsTheFocusedElement) {
  KeyFixture f;
  f.in_window([&](Window& window, App& app) {
    window.next_dispatch_tree().push_node();
    window.set_focus_id(f.editor.id());
    window.next_dispatch_tree().pop_node();
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(window.rendered_frame().focus, std::nullopt) << "nothing is focused";
  });
}

// A text field that logs what it is given, taking text while `accepts` holds.
struct FieldHandler : InputHandler {
  // Points at the fixture's log, so typed text appears in order among the key and observer lines.
  Log* log;
  bool accepts;
  FieldHandler(Log* out, bool takes_text) : log(out), accepts(takes_text) {}
  std::optional<TextSelection> selected_text_range(bool, Window&, App&) override { return std::nullopt; }
  std::optional<TextRange> marked_text_range(Window&, App&) override { return std::nullopt; }
  // The only text callback that logs; the queries answer that there is no selection, marked text
  // or bounds.
  void replace_text_in_range(std::optional<TextRange>, std::string_view text, Window&, App&) override {
    log->push_back("typed " + std::string(text));
  }
  void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view, std::optional<TextRange>, Window&,
                                      App&) override {}
  std::optional<Bounds<Pixels>> bounds_for_range(TextRange, Window&, App&) override { return std::nullopt; }
  bool accepts_text_input(Window&, App&) override { return accepts; }
};

// The editor becomes a text field: its next frame hands the field to the platform window.
void install_field(KeyFixture& f, bool accepts) {
  // Only stores the field. The draw below paints the workspace, whose third child hands it to the
  // window.
  f.field = std::make_shared<FieldHandler>(&f.log, accepts);
  f.in_window([&](Window& window, App& app) {
    window.refresh();
    window.draw(app).clear(app.element_arena());
  });
}

// Makes a keystroke that carries text. The key's name defaults to the text itself; typing("€",
// "ctrl-alt-e") is the key ctrl-alt-e with the character "€".
Keystroke typing(std::string_view text, std::string_view key_name = {}) {
  Keystroke keystroke = key(key_name.empty() ? text : key_name);
  keystroke.key_char = std::string(text);
  return keystroke;
}

// The key is bound to ActionX, but its event says that the character comes from the modifiers. If
// the field takes text, the binding is skipped and the listeners get the key; if not, the binding
// fires as usual.
TEST(WindowKeysTest, AKeyThatPrefersTextSkipsTheBindingsOnlyWhenTheFieldTakesText) {
  struct Case {
    bool field_takes_text;
    Log expected;
  };
  for (const Case& c :
       {Case{true, {"editor key ctrl-alt-e->€", "root key ctrl-alt-e->€", "observed ctrl-alt-e->€", "pending []"}},
        Case{false,
             {"root capture test::X", "editor capture test::X", "editor bubble test::X",
              "observed ctrl-alt-e->€ test::X", "pending []"}}}) {
    KeyFixture f{{"ctrl-alt-e", 'X'}};
    f.focus(f.editor);
    install_field(f, c.field_takes_text);
    f.log.clear();
    f.in_window([&](Window& window, App& app) {
      window.dispatch_input(KeyDownEvent{typing("€", "ctrl-alt-e"), false, true}, app);
    });
    EXPECT_EQ(f.log, c.expected) << "field takes text: " << c.field_takes_text;
  }
}

// "a" starts the binding "a b" and is also text for the field, so it waits with a timer. "c"
// breaks the sequence: the replayed "a" passes the listeners and is typed into the field, while
// "c" is left unconsumed for the platform. In the second half the timeout replays "a" the same
// way, with no "c" needed.
TEST(WindowKeysTest, AReplayedKeyTypesItsTextIntoTheFieldAndTextWaitsTimed) {
  KeyFixture f{{"a b", 'X'}};
  f.focus(f.editor);
  install_field(f, true);
  auto press_typing = [&](std::string_view text) {
    f.in_window([&](Window& window, App& app) { window.dispatch_input(KeyDownEvent{typing(text), false}, app); });
  };
  f.log.clear();
  press_typing("a");
  press_typing("c");
  EXPECT_EQ(f.log, (Log{"pending [a]", "editor key a", "root key a", "typed a", "editor key c", "root key c",
                        "observed c", "pending []"}))
      << "the platform types a fresh key itself; the framework types only what it replays";

  f.log.clear();
  press_typing("a");
  f.wait(Duration{1, 0});
  EXPECT_EQ(f.log, (Log{"pending [a]", "pending []", "editor key a", "root key a", "typed a"}))
      << "text a field takes waits at most a second";
}

// Each case counts the hook's runs once after an action and once after a typed key. Never gives 0
// and 0, AfterTyping 0 and 1, AfterActionsAndTyping 1 and 1. The last case stays with the mouse
// modality, where the action does not run the hook even under the widest setting.
TEST(WindowKeysTest, TheAfterActionHookRunsAsItsSettingSays) {
  struct Case {
    App::AfterActionSetting setting;
    bool by_keyboard;
    int runs_after_action;
    int runs_after_typing;
  };
  using Setting = App::AfterActionSetting;
  for (const Case& c :
       {Case{Setting::Never, true, 0, 0}, Case{Setting::AfterTyping, true, 0, 1},
        Case{Setting::AfterActionsAndTyping, true, 1, 1}, Case{Setting::AfterActionsAndTyping, false, 0, 0}}) {
    KeyFixture f{{"ctrl-a", 'X'}};
    int runs = 0;
    App::with_after_action_hook(f.test.cell, c.setting, [&](Window&, App&) { ++runs; });
    f.focus(f.editor);
    f.in_window([&](Window& window, App& app) {
      // An unbound key without a character switches the modality to the keyboard without counting
      // as typing.
      if (c.by_keyboard) window.dispatch_input(KeyDownEvent{key("shift-f1"), false}, app);
      EXPECT_EQ(window.input_modality(), c.by_keyboard ? InputModality::Keyboard : InputModality::Mouse);
      // Forgets any runs from the setup, so that the count below belongs to the action alone.
      runs = 0;
      window.dispatch_action_at_focus(f.editor.id(), ActionX(), app);
    });
    EXPECT_EQ(runs, c.runs_after_action) << "setting " << int(c.setting) << ", keyboard " << c.by_keyboard;
    runs = 0;
    if (c.by_keyboard) {
      // "q" is unbound and carries a character, so it goes unconsumed to the platform, which is
      // the case where typing runs the hook.
      f.in_window([&](Window& window, App& app) { window.dispatch_input(KeyDownEvent{typing("q"), false}, app); });
    }
    EXPECT_EQ(runs, c.runs_after_typing) << "setting " << int(c.setting);
  }
}

// The first key after the pointer draws the workspace once, before the key is dispatched, and
// leaves no full redraw waiting. The second key finds the keyboard modality already set and draws
// nothing. Pressing the mouse switches back, but there the full redraw is left waiting.
TEST(WindowKeysTest, AKeyAfterPointerUseSwitchesTheModalityAndRedrawsOnce) {
  KeyFixture f;
  f.in_window([&](Window& window, App& app) {
    window.dispatch_input(MouseMoveEvent{}, app);
    EXPECT_FALSE(window.full_redraw()) << "the modality was the pointer already";
    size_t paints = f.workspace_paints;
    window.dispatch_input(KeyDownEvent{key("x"), false}, app);
    EXPECT_EQ(window.input_modality(), InputModality::Keyboard);
    EXPECT_EQ(f.workspace_paints, paints + 1) << "redrawn in full before the key went in";
    EXPECT_FALSE(window.full_redraw());
    window.dispatch_input(KeyDownEvent{key("y"), false}, app);
    EXPECT_EQ(f.workspace_paints, paints + 1) << "not again";
    EXPECT_FALSE(window.full_redraw());
    window.dispatch_input(MouseDownEvent{}, app);
    EXPECT_EQ(window.input_modality(), InputModality::Mouse);
    EXPECT_TRUE(window.full_redraw());
  });
}

}  // namespace
}  // namespace brix
