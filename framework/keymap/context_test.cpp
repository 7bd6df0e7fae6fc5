#include "framework/keymap/context.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

// A compact text of a predicate's tree, so that cases state the expected shape.
std::string shape(const ContextPredicate& p) {
  using P = ContextPredicate;
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, P::Identifier>) {
          return std::string(n.name.view());
        } else if constexpr (std::is_same_v<N, P::Equal>) {
          return "(" + std::string(n.key.view()) + " == " + std::string(n.value.view()) + ")";
        } else if constexpr (std::is_same_v<N, P::NotEqual>) {
          return "(" + std::string(n.key.view()) + " != " + std::string(n.value.view()) + ")";
        } else if constexpr (std::is_same_v<N, P::Descendant>) {
          return "(" + shape(*n.parent) + " > " + shape(*n.child) + ")";
        } else if constexpr (std::is_same_v<N, P::Not>) {
          return "!" + shape(*n.operand);
        } else if constexpr (std::is_same_v<N, P::And>) {
          return "(" + shape(*n.left) + " && " + shape(*n.right) + ")";
        } else {
          return "(" + shape(*n.left) + " || " + shape(*n.right) + ")";
        }
      },
      p.node());
}

ContextPredicate parse(std::string_view text) {
  base::Result<ContextPredicate> parsed = ContextPredicate::parse(text);
  if (!parsed) ADD_FAILURE() << text << ": " << parsed.error().to_string();
  return std::move(parsed).value_or(ContextPredicate(ContextPredicate::Identifier{"<failed>"}));
}

std::string entries(const KeyContext& context) {
  std::string out;
  for (const KeyContext::Entry& e : context.entries()) {
    if (!out.empty()) out += ' ';
    out += e.key.view();
    if (e.value) out += "=" + std::string(e.value->view());
  }
  return out;
}

TEST(KeyContextTest, ParsesIdentifiersAndPairsFirstKeyWinning) {
  struct Case {
    std::string_view source;
    std::string_view entries;
  };
  for (const Case& c : {
           Case{"a b=c a=d", "a b=c"},
           Case{"Input mode=full extra", "Input mode=full extra"},
           Case{"  mode = insert \u00a0 Dialog", "mode=insert Dialog"},
           Case{"", ""},
           Case{"Ünïcode_1 ٣", "Ünïcode_1 ٣"},
           // Characters outside the form are skipped, never looped on.
           Case{"a & b", "a b"},
           Case{"&&&", ""},
           Case{"a=", "a="},
           Case{"x.y", "x y"},
       }) {
    EXPECT_EQ(entries(KeyContext::parse(c.source)), c.entries) << c.source;
  }
}

TEST(ContextPredicateTest, ParsesWithPrecedenceAndLeftAssociativity) {
  struct Case {
    std::string_view source;
    std::string_view shape;
  };
  for (const Case& c : {
           Case{"Input", "Input"},
           Case{"a || b && c", "(a || (b && c))"},
           Case{"a && b || c", "((a && b) || c)"},
           Case{"a > b > c", "((a > b) > c)"},
           Case{"a > b || c", "(a > (b || c))"},
           Case{"a>b", "a>b"},
           Case{"(a)>b", "(a > b)"},
           Case{"!a && b", "(!a && b)"},
           Case{"!(a && b)", "!(a && b)"},
           Case{"mode == insert", "(mode == insert)"},
           Case{"mode != insert && Input", "((mode != insert) && Input)"},
           Case{"a == (b)", "(a == b)"},
           Case{"  Dialog > Input  ", "(Dialog > Input)"},
           Case{"~", "~"},
           Case{"a?b<c", "a?b<c"},
           Case{"a && > ", "(a && >)"},
       }) {
    EXPECT_EQ(shape(parse(c.source)), c.shape) << c.source;
  }
}

TEST(ContextPredicateTest, ReportsEachParseErrorWithItsMessage) {
  struct Case {
    std::string_view source;
    std::string_view message;
  };
  for (const Case& c : {
           Case{"", "unexpected end"},
           Case{"   ", "unexpected end"},
           Case{"a &&", "unexpected end"},
           Case{"(a", "expected a ')'"},
           Case{"a b", "unexpected character ''b''"},
           Case{"a & b", "unexpected character ''&''"},
           Case{"a )", "unexpected character '')''"},
           Case{"'", "unexpected character ''\\'''"},
           Case{"\\", "unexpected character ''\\\\''"},
           Case{"a\x01", "unexpected character ''\\u{1}''"},
           Case{"!a == b", "operands of == must be identifiers"},
           Case{"a == (b && c)", "operands of == must be identifiers"},
           Case{"a != !b", "operands of != must be identifiers"},
           Case{"a == b == c", "operands of == must be identifiers"},
       }) {
    base::Result<ContextPredicate> parsed = ContextPredicate::parse(c.source);
    ASSERT_FALSE(parsed.ok()) << c.source << " parsed as " << shape(*parsed);
    EXPECT_EQ(parsed.error().to_string(), c.message) << c.source;
  }
}

std::vector<KeyContext> stack_of(std::initializer_list<std::string_view> contexts) {
  std::vector<KeyContext> stack;
  for (std::string_view c : contexts) stack.push_back(KeyContext::parse(c));
  return stack;
}

TEST(ContextPredicateTest, EvaluatesAtEachDepthOfTheStack) {
  struct Case {
    std::string_view predicate;
    std::vector<std::string_view> stack;
    std::vector<bool> at_depths;  // depth 0, 1, ..., N
  };
  for (const Case& c : {
           Case{"Input", {"Dialog", "Input"}, {false, false, true}},
           Case{"Dialog", {"Dialog", "Input"}, {false, true, false}},
           Case{"mode == insert", {"Editor mode=insert"}, {false, true}},
           Case{"mode == insert", {"Editor mode"}, {false, false}},
           Case{"mode != insert", {"Editor"}, {false, true}},
           Case{"mode != insert", {"Editor mode"}, {false, true}},
           Case{"mode != insert", {"Editor mode=insert"}, {false, false}},
           Case{"mode != insert", {"mode=normal"}, {false, true}},
           Case{"!Input", {"Dialog", "Input"}, {false, false, false}},
           Case{"!Input", {"Dialog"}, {false, true}},
           Case{"Dialog > Input", {"Dialog", "List", "Input"}, {false, false, false, true}},
           Case{"Dialog > List > Input", {"Dialog", "List", "Input"}, {false, false, false, true}},
           Case{"Dialog > Dialog", {"Dialog", "Dialog"}, {false, false, true}},
           Case{"Input > Dialog", {"Dialog", "Input"}, {false, false, false}},
           Case{"Dialog && Input", {"Dialog Input"}, {false, true}},
           Case{"Dialog || Input", {"Dialog", "List", "Input"}, {false, true, false, true}},
       }) {
    std::vector<KeyContext> stack;
    for (std::string_view text : c.stack) stack.push_back(KeyContext::parse(text));
    ContextPredicate p = parse(c.predicate);
    for (size_t depth = 0; depth < c.at_depths.size(); ++depth) {
      EXPECT_EQ(p.eval(stack, depth), c.at_depths[depth]) << c.predicate << " at depth " << depth;
    }
  }
}

TEST(ContextPredicateTest, DepthOfIsTheDeepestDepthThatHolds) {
  std::vector<KeyContext> stack = stack_of({"Workspace", "Dialog", "List", "Input"});
  EXPECT_EQ(parse("Dialog").depth_of(stack), 2u);
  EXPECT_EQ(parse("Workspace > List").depth_of(stack), 3u);
  EXPECT_EQ(parse("Dialog || Input").depth_of(stack), 4u);
  EXPECT_EQ(parse("Menu").depth_of(stack), std::nullopt);
  EXPECT_EQ(parse("!Menu").depth_of(stack), 4u);
  EXPECT_EQ(parse("Input").depth_of({}), std::nullopt);
}

TEST(ContextPredicateTest, SubsumptionIsDecidedByShape) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool subsumes;
  };
  for (const Case& c : {
           Case{"X", "X", true},
           Case{"X", "X && Y", true},
           Case{"X", "Y && X", true},
           Case{"X", "P > X", true},
           Case{"X", "X || Z", false},
           Case{"X || Y", "Y", true},
           Case{"X || Y", "X", true},
           Case{"X || Y || Z", "Z", true},
           Case{"X", "Y", false},
           Case{"X", "!X", false},
           Case{"X && Y", "X", false},
           Case{"X && Y", "X && Y && Z", true},
           Case{"X", "A && (B > X)", true},
           Case{"a == b", "c && a == b", true},
           Case{"a == b", "a != b", false},
       }) {
    EXPECT_EQ(parse(c.a).subsumes(parse(c.b)), c.subsumes) << c.a << " subsumes " << c.b;
  }
}

TEST(ContextPredicateTest, EqualityIsStructural) {
  EXPECT_EQ(parse("a && (b || !c)"), parse(" a&&(b||!c) "));
  EXPECT_FALSE(parse("a && b") == parse("b && a"));
  EXPECT_FALSE(parse("a == b") == parse("a != b"));
  EXPECT_FALSE(parse("a > b") == parse("a && b"));
}

}  // namespace
}  // namespace brix
