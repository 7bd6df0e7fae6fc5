/*
 * These tests drive a keymap from small tables of bindings and check which bindings a typed
 * sequence finds, in what order, and whether the keymap should wait for more keys. Each table row
 * goes through the same helpers: bindings are built from text and added in one call, the input and
 * the context stack are parsed from text, and the answer is turned back into text for comparison.
 * The reverse question, which keystrokes would fire a given action, is checked in the same table
 * style. The remaining tests cover binding levels, the version counter, copying a binding and the
 * failure of malformed fixed text.
 */
#include "framework/keymap/keymap.h"

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/test_actions.h"

namespace brix {
namespace {

using testing::ActionX;
using testing::ActionY;
using testing::ActionZ;

// One binding of a table: keystrokes, action ("X", "Y", "Z", "NoAction" or "Unbind:<name>")
// and predicate (empty for none).
struct Bind {
  std::string_view keystrokes;
  std::string_view action;
  std::string_view predicate = {};
};

// Any name besides the four listed is taken as "Unbind:" plus an action name, so "Unbind:test::X"
// drops its first seven characters and unbinds "test::X". A mistyped name shorter than seven
// characters makes substr throw.
std::unique_ptr<Action> action_named(std::string_view name) {
  if (name == "X") return std::make_unique<ActionX>();
  if (name == "Y") return std::make_unique<ActionY>();
  if (name == "Z") return std::make_unique<ActionZ>();
  if (name == "NoAction") return std::make_unique<vesk::NoAction>();
  return std::make_unique<vesk::Unbind>(SharedString(name.substr(std::string_view("Unbind:").size())));
}

// The order of the list is the order of definition, which the ranking cases depend on. Everything
// goes in through a single add_bindings call, so the returned keymap is at version 1.
Keymap keymap_of(std::initializer_list<Bind> binds) {
  std::vector<KeyBinding> bindings;
  for (const Bind& b : binds) {
    std::optional<std::string_view> predicate;
    // An empty text means that no predicate is passed at all, so the binding is not tied to a
    // context.
    if (!b.predicate.empty()) predicate = b.predicate;
    bindings.push_back(KeyBinding::make(b.keystrokes, action_named(b.action), predicate));
  }
  Keymap keymap;
  keymap.add_bindings(std::move(bindings));
  return keymap;
}

// Input is written in the same grammar as bindings, and only the keystroke half of each parsed
// element is kept. That lets a row give the typed text as well: "shift-1->!" is shift-1 typing
// "!". The text must parse, since take() is called without a check.
std::vector<Keystroke> typed(std::string_view text) {
  std::vector<Keystroke> keystrokes;
  for (BindingKeystroke& k : parse_binding_keystrokes(text).take()) keystrokes.push_back(std::move(k.keystroke));
  return keystrokes;
}

// The outermost context comes first: in {"Dialog", "Input"} the deepest level is Input.
std::vector<KeyContext> context_stack_of(std::initializer_list<std::string_view> contexts) {
  std::vector<KeyContext> stack;
  for (std::string_view c : contexts) stack.push_back(KeyContext::parse(c));
  return stack;
}

// "test::Y test::X": the actions of the bindings, best first.
std::string names(const std::vector<KeyBinding>& bindings) {
  // Stays empty when there are no bindings, which is how the tables write "nothing fires".
  std::string out;
  for (const KeyBinding& b : bindings) {
    if (!out.empty()) out += ' ';
    out += b.action->name();
  }
  return out;
}

// Depth is compared before definition order: with the stack Dialog, Input, a binding for Input
// beats a later one for Dialog. A binding without a predicate counts as matching at the deepest
// level, so it beats the Dialog one too. NoAction and Unbind take part in the same ranking and
// affect only what ranks below them, which is why defining them before X leaves X in place.
TEST(KeymapTest, RanksMatchesByDepthThenByDefinitionAndAppliesNoActionAndUnbind) {
  struct Case {
    std::string_view what;
    std::initializer_list<Bind> binds;
    std::initializer_list<std::string_view> stack;
    std::string_view input;
    std::string_view result;
    // Rows that leave this out still assert it: the keymap must not ask to wait for more keys.
    bool pending = false;
  };
  for (const Case& c : {
           // With an empty stack and no predicates, only definition order is left to decide: Y is
           // defined second and is listed first, but X is still reported behind it.
           Case{"later wins", {{"ctrl-a", "X"}, {"ctrl-a", "Y"}}, {}, "ctrl-a", "test::Y test::X"},
           Case{"deeper wins",
                {{"ctrl-a", "X", "Input"}, {"ctrl-a", "Y", "Dialog"}},
                {"Dialog", "Input"},
                "ctrl-a",
                "test::X test::Y"},
           Case{"no predicate matches at the full depth",
                {{"ctrl-a", "X"}, {"ctrl-a", "Y", "Dialog"}},
                {"Dialog", "Input"},
                "ctrl-a",
                "test::X test::Y"},
           Case{"predicate that holds nowhere", {{"ctrl-a", "X", "Menu"}}, {"Dialog"}, "ctrl-a", ""},
           Case{"later NoAction removes all", {{"ctrl-a", "X"}, {"ctrl-a", "NoAction"}}, {}, "ctrl-a", ""},
           Case{"earlier NoAction ranks below", {{"ctrl-a", "NoAction"}, {"ctrl-a", "X"}}, {}, "ctrl-a", "test::X"},
           Case{"shallow NoAction leaves deeper matches",
                {{"ctrl-a", "X", "Input"}, {"ctrl-a", "NoAction", "Dialog"}, {"ctrl-a", "Y", "Dialog"}},
                {"Dialog", "Input"},
                "ctrl-a",
                "test::X test::Y"},
           Case{"unbind removes only the named action",
                {{"ctrl-n", "X"}, {"ctrl-n", "Y"}, {"ctrl-n", "Unbind:test::X"}},
                {},
                "ctrl-n",
                "test::Y"},
           Case{"unbind reaches only lower ranks",
                {{"ctrl-n", "Unbind:test::X"}, {"ctrl-n", "X"}},
                {},
                "ctrl-n",
                "test::X"},
           Case{"unbind of other keystrokes leaves the match",
                {{"ctrl-n", "X"}, {"ctrl-m", "Unbind:test::X"}},
                {},
                "ctrl-n",
                "test::X"},
           Case{"prefix pending", {{"ctrl-k ctrl-s", "X"}}, {}, "ctrl-k", "", true},
           Case{"whole sequence fires", {{"ctrl-k ctrl-s", "X"}}, {}, "ctrl-k ctrl-s", "test::X"},
           Case{"older longer binding is no reason to wait",
                {{"ctrl-k ctrl-s", "X"}, {"ctrl-k", "Y"}},
                {},
                "ctrl-k",
                "test::Y"},
           Case{"newer longer binding waits", {{"ctrl-k", "Y"}, {"ctrl-k ctrl-s", "X"}}, {}, "ctrl-k", "test::Y", true},
           Case{"longer binding taken away by NoAction",
                {{"ctrl-k ctrl-s", "X"}, {"ctrl-k ctrl-s", "NoAction"}},
                {},
                "ctrl-k",
                ""},
           Case{"NoAction then rebound",
                {{"ctrl-k ctrl-s", "X"}, {"ctrl-k ctrl-s", "NoAction"}, {"ctrl-k ctrl-s", "Y"}},
                {},
                "ctrl-k",
                "",
                true},
           Case{"longer binding out of context", {{"ctrl-k ctrl-s", "X", "Menu"}}, {"Dialog"}, "ctrl-k", ""},
           Case{"typed text matches", {{"!", "X"}, {"shift-1", "Y"}}, {}, "shift-1->!", "test::Y test::X"},
       }) {
    // A new keymap for each row keeps bindings of one case from affecting the next.
    Keymap keymap = keymap_of(c.binds);
    std::vector<KeyContext> stack = context_stack_of(c.stack);
    // The span views a temporary vector that lives only until the end of this statement, so the
    // input must not be used through it afterwards.
    BindingsForInput found = keymap.bindings_for_input(std::span<const Keystroke>(typed(c.input)), stack);
    EXPECT_EQ(names(found.bindings), c.result) << c.what;
    // Checked apart from the bindings because the two are independent: after ctrl-k, a row can
    // have a match and still be pending, when a longer binding was defined later than the short
    // one.
    EXPECT_EQ(found.pending, c.pending) << c.what;
  }
}

// All three bindings share one keystroke and have no predicate, and NoAction is defined last, so
// without levels it would remove both others. With levels, NoAction at 2 removes Y at 3 and leaves
// X at 1: a smaller number ranks higher.
TEST(KeymapTest, NoActionReachesOnlyBindingsBelowItsLevel) {
  Keymap keymap;
  auto binding = [](std::string_view name, std::optional<uint32_t> level) {
    KeyBinding b = KeyBinding::make("ctrl-a", action_named(name));
    // The level is set on the finished binding, before it is moved into the keymap.
    b.level = level;
    return b;
  };
  std::vector<KeyBinding> bindings;
  bindings.push_back(binding("X", 1));
  bindings.push_back(binding("Y", 3));
  bindings.push_back(binding("NoAction", 2));
  keymap.add_bindings(std::move(bindings));
  EXPECT_EQ(names(keymap.bindings_for_input(std::span<const Keystroke>(typed("ctrl-a")), {}).bindings), "test::X");
}

// The version counts calls of add_bindings, not bindings.
TEST(KeymapTest, CountsVersionsAndIndexesBindingsByActionType) {
  Keymap keymap;
  EXPECT_EQ(keymap.version(), 0u);
  // Even a call that adds nothing moves the version from 0 to 1.
  keymap.add_bindings({});
  EXPECT_EQ(keymap.version(), 1u);
  Keymap filled = keymap_of({{"a", "X"}, {"b", "NoAction"}, {"c", "X"}});
  // Three bindings in one call are still one step of the version. NoAction is kept in the list
  // like the others, hence the size of 3.
  EXPECT_EQ(filled.version(), 1u);
  EXPECT_EQ(filled.bindings().size(), 3u);
}

// Each row asks for ActionX. A binding is reported only if typing its keystrokes in that context
// would really run X, so later bindings, NoAction and Unbind can hide it, and an older binding on
// other keystrokes may then be the answer.
TEST(KeymapTest, BindingForActionIsTheOneTypingWouldFire) {
  struct Case {
    std::string_view what;
    std::initializer_list<Bind> binds;
    std::initializer_list<std::string_view> stack;
    std::string_view found;  // keystrokes of the binding, empty for none
  };
  for (const Case& c : {
           // Typing ctrl-a here runs Y, so X has no keystrokes to report even though its binding
           // is in the keymap.
           Case{"shadowed by a later binding", {{"ctrl-a", "X"}, {"ctrl-a", "Y"}}, {}, ""},
           Case{"another keystroke serves", {{"ctrl-a", "X"}, {"ctrl-a", "Y"}, {"ctrl-b", "X"}}, {}, "ctrl-b"},
           Case{"latest of two", {{"ctrl-a", "X"}, {"ctrl-b", "X"}}, {}, "ctrl-b"},
           Case{"disabled by NoAction", {{"ctrl-b", "X"}, {"ctrl-a", "X"}, {"ctrl-a", "NoAction"}}, {}, "ctrl-b"},
           Case{"NoAction whose predicate subsumes",
                {{"ctrl-a", "X", "Editor && Input"}, {"ctrl-a", "NoAction", "Input"}},
                {"Editor Input"},
                ""},
           Case{"NoAction with a narrower predicate",
                {{"ctrl-a", "X", "Input"}, {"ctrl-a", "NoAction", "Input && Menu"}},
                {"Input"},
                "ctrl-a"},
           Case{"disabled by Unbind", {{"ctrl-a", "X"}, {"ctrl-a", "Unbind:test::X"}}, {}, ""},
           Case{"Unbind of another action", {{"ctrl-a", "X"}, {"ctrl-a", "Unbind:test::Y"}}, {}, "ctrl-a"},
           Case{"out of context", {{"ctrl-a", "X", "Menu"}}, {"Editor"}, ""},
           Case{"no binding of the type", {{"ctrl-a", "Y"}}, {}, ""},
       }) {
    Keymap keymap = keymap_of(c.binds);
    std::optional<KeyBinding> found = keymap.binding_for_action(ActionX(), context_stack_of(c.stack));
    // No binding becomes an empty text, matching how the table writes it.
    std::string keystrokes = found ? keystrokes_text(std::span<const BindingKeystroke>(found->keystrokes)) : "";
    EXPECT_EQ(keystrokes, c.found) << c.what;
  }
}

// After ctrl-k, only longer sequences that could still fire are expected. The plain ctrl-k binding
// is already complete and so is not listed, although it is defined last.
TEST(KeymapTest, PendingBindingsAreTheLongerOnesThatWouldFire) {
  Keymap keymap = keymap_of({
      {"ctrl-k ctrl-s", "X"},
      {"ctrl-k ctrl-d", "Y", "Menu"},
      {"ctrl-k ctrl-u", "Z", "Editor"},
      {"ctrl-k ctrl-t", "X"},
      {"ctrl-k ctrl-t", "NoAction"},
      {"ctrl-k", "Y"},
  });
  std::vector<KeyBinding> pending =
      keymap.pending_bindings(std::span<const Keystroke>(typed("ctrl-k")), context_stack_of({"Workspace", "Editor"}));
  std::vector<std::string> sequences;
  // Comparing texts checks both the choice of bindings and their order in one step.
  for (const KeyBinding& b : pending) sequences.push_back(keystrokes_text(std::span<const BindingKeystroke>(b.keystrokes)));
  // Both at the full depth: the later one first. ctrl-k ctrl-d is out of context and
  // ctrl-k ctrl-t taken away.
  EXPECT_EQ(sequences, (std::vector<std::string>{"ctrl-k ctrl-u", "ctrl-k ctrl-s"}));
}

// A copy owns its own action, equal in content but at another address, while the predicate pointer
// is the same in both.
TEST(KeymapTest, CloningABindingClonesTheActionAndSharesThePredicate) {
  // An Unbind holds a name, so the clone has content to carry over besides its type.
  KeyBinding original = KeyBinding::make("ctrl-n", vesk::Unbind("test::X"), "Editor && !Menu");
  KeyBinding clone = original;
  EXPECT_NE(clone.action.get(), original.action.get());
  EXPECT_TRUE(clone.action->partial_eq(*original.action));
  EXPECT_EQ(clone.predicate.get(), original.predicate.get());
  EXPECT_EQ(clone.keystrokes, original.keystrokes);
}

// The first text fails in the keystrokes, the second only in the predicate, which stops after
// "&&". The expected message is passed through literally() because its parentheses would otherwise
// be read as regular expression syntax.
TEST(KeyBindingDeathTest, FixedTextThatDoesNotParseEndsTheProgram) {
  EXPECT_DEATH(KeyBinding::make("a--b", ActionX()), testing::literally("called `Result::unwrap()` on an `Err` value"));
  EXPECT_DEATH(KeyBinding::make("ctrl-a", ActionX(), "Editor &&"),
               testing::literally("called `Result::unwrap()` on an `Err` value: unexpected end"));
}

}  // namespace
}  // namespace brix
