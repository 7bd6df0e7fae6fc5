// Lays out the trees of fixtures/*.json and compares every box with the one Chromium computed
// for the same tree (see fixtures/generate.py).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "lib/flexbox/tree.h"
#include "lib/json/json.h"

namespace flexbox {
namespace {

// A read-only view of a fixture value. The generator writes the files, so a missing member or
// a value of the wrong kind is a broken fixture and ends the test program.
class Node {
 public:
  // The implicit conversion lets a range-for over a JSON array declare its elements as Node, and
  // lets `return *member` wrap its result. Only the address is kept, so the parsed document must
  // outlive every Node made from it and stay unmoved meanwhile.
  Node(const json::JsonValue& value) : value_(&value) {}

  // Returns another view, so lookups chain, as in j["gap"][0]. A missing key throws, which is why
  // optional members are asked for with contains() first.
  Node operator[](std::string_view key) const {
    const json::JsonValue* member = value_->find(key);
    if (member == nullptr) throw std::runtime_error("fixture member missing: " + std::string(key));
    return *member;
  }
  // at() checks the range, and a negative index turns into a huge size_t, so that throws as well.
  Node operator[](int index) const { return value_->as_array().at(static_cast<size_t>(index)); }
  bool contains(std::string_view key) const { return value_->find(key) != nullptr; }
  bool is_number() const { return value_->is_number(); }
  bool is_string() const { return value_->is_string(); }
  // Narrowed to float because the engine computes in floats: expected and computed values are then
  // compared in the same precision.
  float number() const { return static_cast<float>(value_->as_number().to_double()); }
  const std::string& text() const { return value_->as_string(); }
  // A value that is not a string compares unequal and never reaches text(), so a member that may
  // be a number or a keyword can be tested directly.
  bool operator==(std::string_view expected) const { return is_string() && text() == expected; }
  json::JsonArray::const_iterator begin() const { return value_->as_array().begin(); }
  json::JsonArray::const_iterator end() const { return value_->as_array().end(); }
  size_t size() const { return value_->as_array().size(); }

 private:
  const json::JsonValue* value_;
};

constexpr float kTolerance = 0.01f;

// Text-like content: words of given widths on lines of one height, wrapped greedily.
struct Words : MeasureContext {
  std::vector<float> widths;
  float line = 0;

  // Words 30, 30 and 30 at width 70 with a line of 10: the first two use 60, the third would reach
  // 90 and starts a second line, so the result is 20. Without words there is still one line.
  float lines_at(float width) const {
    int lines = 1;
    float used = 0;
    for (float w : widths) {
      // A word wider than the line stays on it when nothing precedes it, so no empty line is
      // counted. The small slack keeps words that add up to exactly `width` from breaking over a
      // float rounding.
      if (used > 0 && used + w > width + 0.001f) {
        ++lines;
        used = w;
      } else {
        used += w;
      }
    }
    return static_cast<float>(lines) * line;
  }
};

// The words are boxes without text, so the first line's baseline is its bottom edge.
Measurement measure_words(const MeasureRequest& request) {
  // The cast is unchecked. It holds because build() attaches no context but Words; a second kind
  // of measured content would need a way to tell them apart here.
  const auto& words = static_cast<const Words&>(request.context);
  float min = 0, max = 0;
  for (float w : words.widths) {
    // The least width is the widest single word, as words do not break; the greatest is all of
    // them on one line.
    min = std::max(min, w);
    max += w;
  }
  float width;
  // A width the engine has already settled wins over the available space, even when it is narrower
  // than the widest word.
  if (request.known.width) {
    width = *request.known.width;
  } else if (request.available.width.kind == AvailableSpace::Kind::MinContent) {
    width = min;
  } else if (request.available.width.kind == AvailableSpace::Kind::MaxContent) {
    width = max;
  } else {
    // Shrink to fit: words 30, 50 and 20 give min 50 and max 100, so 70 available gives 70, 40
    // gives 50 and 300 gives 100.
    width = std::min(std::max(request.available.width.value, min), max);
  }
  // Needs the width first, since that decides how many lines there are. A known height replaces
  // the result but leaves the baseline at the first line.
  float height = request.known.height ? *request.known.height : words.lines_at(width);
  return {{width, height}, words.line};
}

Dimension dimension(Node v) {
  if (v.is_number()) return Dimension::length(v.number());
  std::string s = v.text();
  if (s == "auto") return Dimension::automatic();
  // Whatever is neither a number nor "auto" is read as a percentage: "50%" loses its last
  // character and becomes the fraction 0.5. Text that does not start with a number makes stof
  // throw.
  return Dimension::percent(std::stof(s.substr(0, s.size() - 1)) / 100);
}

// The values go in by position, so the fixture array must follow the order in which Edges takes
// its sides.
Edges<Dimension> edges(Node v) { return {dimension(v[0]), dimension(v[1]), dimension(v[2]), dimension(v[3])}; }

AlignItems align_items(const std::string& s) {
  static const std::map<std::string, AlignItems> names{
      {"Start", AlignItems::Start},     {"End", AlignItems::End},       {"FlexStart", AlignItems::FlexStart},
      {"FlexEnd", AlignItems::FlexEnd}, {"Center", AlignItems::Center}, {"Baseline", AlignItems::Baseline},
      {"Stretch", AlignItems::Stretch}};
  // at() throws on a name the table lacks, so a new keyword in the fixtures needs an entry here;
  // the other name tables work the same way.
  return names.at(s);
}

AlignContent align_content(const std::string& s) {
  // Serves justify_content too, which shares these values.
  static const std::map<std::string, AlignContent> names{{"Start", AlignContent::Start},
                                                         {"End", AlignContent::End},
                                                         {"FlexStart", AlignContent::FlexStart},
                                                         {"FlexEnd", AlignContent::FlexEnd},
                                                         {"Center", AlignContent::Center},
                                                         {"Stretch", AlignContent::Stretch},
                                                         {"SpaceBetween", AlignContent::SpaceBetween},
                                                         {"SpaceEvenly", AlignContent::SpaceEvenly},
                                                         {"SpaceAround", AlignContent::SpaceAround}};
  return names.at(s);
}

Overflow overflow(const std::string& s) {
  static const std::map<std::string, Overflow> names{{"Visible", Overflow::Visible},
                                                     {"Clip", Overflow::Clip},
                                                     {"Hidden", Overflow::Hidden},
                                                     {"Scroll", Overflow::Scroll}};
  return names.at(s);
}

// [low, high] of minmax(low, high).
TrackSize track_size(Node low, Node high) {
  // Generic because the minimum and maximum track sizes have separate Kind enums: the caller
  // passes the matching four. Whatever is neither a number nor one of the two content keywords
  // becomes the auto kind, and only a length sets `value`.
  auto keyword = [](Node x, auto& out, auto length_kind, auto min_kind, auto max_kind, auto auto_kind) {
    if (x.is_number()) {
      out.kind = length_kind;
      out.value = x.number();
    } else if (x == "min-content") {
      out.kind = min_kind;
    } else if (x == "max-content") {
      out.kind = max_kind;
    } else {
      out.kind = auto_kind;
    }
  };
  TrackSize size;
  keyword(low, size.min, MinTrackSize::Kind::Length, MinTrackSize::Kind::MinContent, MinTrackSize::Kind::MaxContent,
          MinTrackSize::Kind::Auto);
  // Has to come before the keyword call, which would turn "2fr" into Auto. The is_string() test
  // keeps text() away from numbers. "1.5fr" loses its two-letter unit and gives a fraction of 1.5.
  if (high.is_string() && high.text().ends_with("fr")) {
    std::string s = high.text();
    size.max = {MaxTrackSize::Kind::Fraction, std::stof(s.substr(0, s.size() - 2))};
  } else {
    keyword(high, size.max, MaxTrackSize::Kind::Length, MaxTrackSize::Kind::MinContent, MaxTrackSize::Kind::MaxContent,
            MaxTrackSize::Kind::Auto);
  }
  return size;
}

// [[count, low, high], ...] of repeat(count, minmax(low, high)).
std::vector<TrackRepeat> tracks(Node v) {
  std::vector<TrackRepeat> result;
  // [2, 100, "1fr"] becomes one repeat with count 2, a minimum length of 100 and a maximum
  // fraction of 1; the repeat is not expanded here.
  for (Node t : v) result.push_back({static_cast<uint16_t>(t[0].number()), track_size(t[1], t[2])});
  return result;
}

// [[low, high], ...] of implicit track sizes.
std::vector<TrackSize> auto_tracks(Node v) {
  std::vector<TrackSize> result;
  for (Node t : v) result.push_back(track_size(t[0], t[1]));
  return result;
}

GridLine grid_line(Node v) {
  if (v.is_number()) return GridLine::line(static_cast<int16_t>(v.number()));
  std::string s = v.text();
  // The prefix includes the space, so the number starts at index 5: "span 3" gives a span of 3.
  // Strings without that prefix mean automatic placement.
  if (s.starts_with("span ")) return GridLine::span(static_cast<int16_t>(std::stoi(s.substr(5))));
  return GridLine::automatic();
}

// Members absent from the fixture keep the defaults of Style, so a fixture lists just what it
// sets. A member name not asked for here is ignored without an error, so a new style property
// needs a line of its own.
Style parse_style(Node j) {
  Style s;
  if (j.contains("display")) {
    static const std::map<std::string, Display> names{
        {"Block", Display::Block}, {"Flex", Display::Flex}, {"Grid", Display::Grid}, {"None", Display::None}};
    s.display = names.at(j["display"].text());
  }
  if (j.contains("overflow")) s.overflow = {overflow(j["overflow"][0].text()), overflow(j["overflow"][1].text())};
  if (j.contains("scrollbar_width")) s.scrollbar_width = j["scrollbar_width"].number();
  if (j.contains("position") && j["position"] == "Absolute") s.position = Position::Absolute;
  if (j.contains("inset")) s.inset = edges(j["inset"]);
  if (j.contains("width")) s.size.width = dimension(j["width"]);
  if (j.contains("height")) s.size.height = dimension(j["height"]);
  if (j.contains("min_width")) s.min_size.width = dimension(j["min_width"]);
  if (j.contains("min_height")) s.min_size.height = dimension(j["min_height"]);
  if (j.contains("max_width")) s.max_size.width = dimension(j["max_width"]);
  if (j.contains("max_height")) s.max_size.height = dimension(j["max_height"]);
  if (j.contains("aspect_ratio")) s.aspect_ratio = j["aspect_ratio"].number();
  if (j.contains("margin")) s.margin = edges(j["margin"]);
  if (j.contains("padding")) s.padding = edges(j["padding"]);
  if (j.contains("border")) s.border = edges(j["border"]);
  // Absence matters for the alignments: the flex code falls back from an item's align_self to the
  // container's align_items, and from there to Stretch.
  if (j.contains("align_items")) s.align_items = align_items(j["align_items"].text());
  if (j.contains("align_self")) s.align_self = align_items(j["align_self"].text());
  if (j.contains("align_content")) s.align_content = align_content(j["align_content"].text());
  if (j.contains("justify_content")) s.justify_content = align_content(j["justify_content"].text());
  // The first value is the gap between columns and the second the gap between rows, as Size holds
  // width before height. The CSS `gap` shorthand names them the other way round.
  if (j.contains("gap")) s.gap = {dimension(j["gap"][0]), dimension(j["gap"][1])};
  if (j.contains("flex_direction")) {
    static const std::map<std::string, FlexDirection> names{{"Row", FlexDirection::Row},
                                                            {"Column", FlexDirection::Column},
                                                            {"RowReverse", FlexDirection::RowReverse},
                                                            {"ColumnReverse", FlexDirection::ColumnReverse}};
    s.flex_direction = names.at(j["flex_direction"].text());
  }
  if (j.contains("flex_wrap")) {
    static const std::map<std::string, FlexWrap> names{
        {"NoWrap", FlexWrap::NoWrap}, {"Wrap", FlexWrap::Wrap}, {"WrapReverse", FlexWrap::WrapReverse}};
    s.flex_wrap = names.at(j["flex_wrap"].text());
  }
  if (j.contains("flex_basis")) s.flex_basis = dimension(j["flex_basis"]);
  if (j.contains("flex_grow")) s.flex_grow = j["flex_grow"].number();
  if (j.contains("flex_shrink")) s.flex_shrink = j["flex_shrink"].number();
  if (j.contains("grid_template_rows")) s.grid_template_rows = tracks(j["grid_template_rows"]);
  if (j.contains("grid_template_columns")) s.grid_template_columns = tracks(j["grid_template_columns"]);
  if (j.contains("justify_items")) s.justify_items = align_items(j["justify_items"].text());
  if (j.contains("justify_self")) s.justify_self = align_items(j["justify_self"].text());
  if (j.contains("grid_auto_rows")) s.grid_auto_rows = auto_tracks(j["grid_auto_rows"]);
  if (j.contains("grid_auto_columns")) s.grid_auto_columns = auto_tracks(j["grid_auto_columns"]);
  if (j.contains("grid_auto_flow")) {
    static const std::map<std::string, GridAutoFlow> names{{"Row", GridAutoFlow::Row},
                                                           {"Column", GridAutoFlow::Column},
                                                           {"RowDense", GridAutoFlow::RowDense},
                                                           {"ColumnDense", GridAutoFlow::ColumnDense}};
    s.grid_auto_flow = names.at(j["grid_auto_flow"].text());
  }
  if (j.contains("grid_row")) s.grid_row = {grid_line(j["grid_row"][0]), grid_line(j["grid_row"][1])};
  if (j.contains("grid_column")) s.grid_column = {grid_line(j["grid_column"][0]), grid_line(j["grid_column"][1])};
  return s;
}

// Builds the subtree depth first and keeps the children in fixture order; compare() and
// expect_same_boxes() pair boxes by that index.
NodeId build(Tree& tree, Node node) {
  Style style = parse_style(node["style"]);
  // A measured node is a leaf and returns before "children" is read. Any other node must have that
  // member, even if it is an empty array.
  if (node.contains("measure")) {
    auto words = std::make_unique<Words>();
    for (Node w : node["measure"]["words"]) words->widths.push_back(w.number());
    words->line = node["measure"]["line"].number();
    // The tree takes over the words, so `words` is empty after this call.
    return tree.new_leaf_with_context(style, std::move(words));
  }
  NodeId id = tree.new_leaf(style);
  std::vector<NodeId> children;
  for (Node child : node["children"]) children.push_back(build(tree, child));
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so cannot
  // stand in a function that returns an id.
  EXPECT_TRUE(tree.set_children(id, children).ok());
  return id;
}

AvailableSpace available(Node v) {
  if (v.is_number()) return AvailableSpace::definite(v.number());
  if (v == "min-content") return AvailableSpace::min_content();
  return AvailableSpace::max_content();
}

// Compares the subtree's boxes; appends a line per mismatch to `report`.
// With `all`, every box is reported, matching or not.
void compare(const Tree& tree, NodeId id, Node node, const std::string& path, std::string& report, bool all = false) {
  // Reads what the last compute_layout left in the tree, so that call has to come first.
  Layout layout = *tree.layout(id);
  Node expected = node["layout"];
  // The same order as the fixture's "layout" array: x, y, width, height.
  float got[4] = {layout.location.x, layout.location.y, layout.size.width, layout.size.height};
  for (int i = 0; i < 4; ++i) {
    if (all || std::abs(got[i] - expected[i].number()) > kTolerance) {
      report += "  " + path + ": expected [" + std::to_string(expected[0].number()) + ", " +
                std::to_string(expected[1].number()) + ", " + std::to_string(expected[2].number()) + ", " +
                std::to_string(expected[3].number()) + "] got [" + std::to_string(got[0]) + ", " +
                std::to_string(got[1]) + ", " + std::to_string(got[2]) + ", " + std::to_string(got[3]) + "]\n";
      // One line already shows all four values, so a box that is off in several of them is
      // reported once.
      break;
    }
  }
  // Goes on below a mismatching box too, so the report shows how far an error spreads. Measured
  // leaves have no children, so their missing "children" member is never looked up.
  auto children = tree.children(id);
  for (size_t i = 0; i < children.size(); ++i)
    compare(tree, children[i], node["children"][i], path + "/" + std::to_string(i), report, all);
}

// Cases the engine does not match yet, one name a line: each is still laid out, but only a
// listed case that starts to match fails (so that the list never grows stale).
const std::set<std::string>& known_mismatches(const std::string& dir) {
  // Read once, on the first call; later calls get the same set whatever `dir` they pass. If the
  // file cannot be opened the set is empty, and every mismatch then counts as a failure.
  static const std::set<std::string> names = [&] {
    std::set<std::string> result;
    std::ifstream file(dir + "known_mismatches.txt");
    for (std::string line; std::getline(file, line);)
      if (!line.empty() && line[0] != '#') result.insert(line);
    return result;
  }();
  return names;
}

class FlexboxFixtureTest : public testing::TestWithParam<std::string> {};

std::string fixture_dir() {
  // Without the variable the path is relative to the working directory, so the tests then have to
  // run from the source root.
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  return std::string(source ? source : ".") + "/lib/flexbox/fixtures/";
}

// The cases of one fixture family, read from its file.
void read_family(const std::string& family, json::JsonValue& out) {
  // Returns through `out` because the ASSERT macros need a void function. They leave just this
  // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well. `out` is
  // assigned only after a successful parse.
  std::ifstream file(fixture_dir() + family + ".json");
  ASSERT_TRUE(file) << "missing fixture file " << fixture_dir() << family << ".json";
  std::stringstream bytes;
  bytes << file.rdbuf();
  base::Result<json::JsonValue> parsed = json::json_parse_value(bytes.str());
  ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
  out = std::move(*parsed);
}

TEST_P(FlexboxFixtureTest, MatchesChromium) {
  std::string dir = fixture_dir();
  json::JsonValue parsed;
  ASSERT_NO_FATAL_FAILURE(read_family(GetParam(), parsed));
  Node cases = parsed;
  const std::set<std::string>& known = known_mismatches(dir);
  int passed = 0, known_failing = 0;
  for (Node c : cases) {
    // A new tree for each case, so no cached layout carries over from the case before.
    Tree tree;
    NodeId root = build(tree, c["root"]);
    AvailableSize space{available(c["available"][0]), available(c["available"][1])};
    // A layout that fails outright ends the whole family here, as there are no boxes to compare.
    // Mismatches use ADD_FAILURE instead, so one run lists them all.
    ASSERT_TRUE(tree.compute_layout(root, space, measure_words).ok());
    std::string report;
    // FLEXBOX_FIXTURE=<case name> prints every box of that case, to see where a mismatch starts.
    const char* shown = std::getenv("FLEXBOX_FIXTURE");
    // The null test has to come first: comparing with an unset variable would build a string_view
    // from a null pointer.
    bool show = shown && c["name"] == shown;
    compare(tree, root, c["root"], "root", report, show);
    if (show) std::printf("%s", report.c_str());
    bool listed = known.count(c["name"].text()) > 0;
    if (report.empty()) {
      ++passed;
      if (listed) ADD_FAILURE() << c["name"].text() << " matches now: take it off known_mismatches.txt";
    } else if (listed) {
      ++known_failing;
    } else {
      ADD_FAILURE() << c["name"].text() << "\n" << report;
    }
  }
  std::printf("%s: %d of %zu fixtures match (%d known mismatches)\n", GetParam().c_str(), passed, cases.size(),
              known_failing);
}

// A tree laid out first in other spaces and then in the fixture's reuses what its cache kept
// from those layouts; its boxes must be those a fresh tree gets.
void expect_same_boxes(const Tree& a, NodeId a_id, const Tree& b, NodeId b_id, const std::string& name) {
  Layout x = *a.layout(a_id), y = *b.layout(b_id);
  // Exact equality, without kTolerance: both trees run the same arithmetic on the same input, so
  // even a small difference means that a cached result stood in for another layout.
  EXPECT_TRUE(x.location.x == y.location.x && x.location.y == y.location.y && x.size.width == y.size.width &&
              x.size.height == y.size.height)
      << name;
  // Both trees come from the same fixture node, so the children of one can index those of the
  // other.
  auto ac = a.children(a_id), bc = b.children(b_id);
  for (size_t i = 0; i < ac.size(); ++i) expect_same_boxes(a, ac[i], b, bc[i], name);
}

class FlexboxCacheTest : public testing::TestWithParam<std::string> {};

TEST_P(FlexboxCacheTest, CachedLayoutMatchesFreshLayout) {
  json::JsonValue parsed;
  ASSERT_NO_FATAL_FAILURE(read_family(GetParam(), parsed));
  for (Node c : Node(parsed)) {
    AvailableSize space{available(c["available"][0]), available(c["available"][1])};
    Tree fresh, reused;
    NodeId fresh_root = build(fresh, c["root"]), reused_root = build(reused, c["root"]);
    ASSERT_TRUE(fresh.compute_layout(fresh_root, space, measure_words).ok());
    // One space sized by content and one of definite lengths, so the reused tree has been through
    // both kinds before it meets the fixture's own.
    for (AvailableSize other : {AvailableSize{AvailableSpace::min_content(), AvailableSpace::max_content()},
                                AvailableSize{AvailableSpace::definite(333), AvailableSpace::definite(77)}})
      ASSERT_TRUE(reused.compute_layout(reused_root, other, measure_words).ok());
    // The fixture's space comes last, because the boxes read afterwards are those of the latest
    // layout.
    ASSERT_TRUE(reused.compute_layout(reused_root, space, measure_words).ok());
    expect_same_boxes(fresh, fresh_root, reused, reused_root, c["name"].text());
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FlexboxCacheTest, testing::Values("chromium_rules", "stress_flex_edges"),
                         [](const auto& info) { return info.param; });

// Each name is a file in fixtures/ without its extension. A new family is not run until it is
// listed here.
INSTANTIATE_TEST_SUITE_P(Families, FlexboxFixtureTest,
                         testing::Values("block", "flex_basic", "flex_sizing", "flex_wrap", "flex_absolute",
                                         "flex_nested", "grid", "random", "random_grid", "random_block",
                                         "chromium_rules", "stress_flex", "stress_grid", "stress_block", "stress_mixed",
                                         "stress_flex_edges"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace flexbox
