/*
 * Tests the mapping of records and enumerations to JSON through whole documents. One large record
 * covers the kinds of field and the flags, and a small one covers required keys and the after-read
 * step. Most documents are read twice, directly as text and through a value tree, and the two
 * results must agree. Error messages are compared word for word; those from text end in a line and
 * column, those from a tree do not. Expected texts and array documents depend on the order in
 * which the fields are declared below.
 */
#include "lib/json/record.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/json/json.h"

namespace json {
namespace {

// A value with its own JSON form: "#rrggbb".
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace

// A specialisation of Codec has to stand in the namespace of the template itself, so the unnamed
// namespace is closed before it and opened again after it. It must also come before the first use
// of Codec<Rgb>, which is in the descriptor of Sample.
template <>
struct Codec<Rgb> {
  template <Source S>
  static base::Result<void> read(S& source, Rgb& out) {
    std::string text;
    TRY(read_string(source, text));
    unsigned r, g, b;
    // Both tests are needed. Without the length, "#abcde" would pass as ab, cd and e, and text
    // after the sixth digit would go unnoticed, because sscanf stops after its last conversion.
    if (text.size() != 7 || std::sscanf(text.c_str(), "#%2x%2x%2x", &r, &g, &b) != 3) {
      return source.error("invalid colour");
    }
    out = Rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
    return {};
  }
  static void write(Writer& writer, const Rgb& value) {
    // One '#', six digits and the terminating zero fill the 8 bytes exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", value.r, value.g, value.b);
    writer.string(text);
  }
};

namespace {

enum class Mode : uint8_t { least_shown, sequential, random };
// The values differ from the positions in the variant list, 0 and 1, so a reader or writer that
// confused position with value would give a wrong side.
enum class Side : uint8_t { left = 7, right = 9 };

const EnumDesc& json_enum(std::type_identity<Mode>) {
  // Built on the first call and shared by later ones; the language initialises a local static
  // once, even with several threads.
  static const EnumDesc desc = enumeration<Mode>(
      "Mode", {{Mode::least_shown, "least_shown"}, {Mode::sequential, "sequential"}, {Mode::random, "random"}});
  return desc;
}

const EnumDesc& json_enum(std::type_identity<Side>) {
  // With two variants the error says "expected `left` or `right`", while the three of Mode give
  // "expected one of".
  static const EnumDesc desc = enumeration<Side>("Side", {{Side::left, "left"}, {Side::right, "right"}});
  return desc;
}

struct Point {
  int32_t x = 0;
  std::string label;
  friend bool operator==(const Point&, const Point&) = default;
};

const RecordDesc& json_record(std::type_identity<Point>) {
  // This order is also that of the array form: [4,"p"] sets x to 4 and label to "p".
  static const RecordDesc desc = record<Point>("Point").field<&Point::x>("x").field<&Point::label>("label");
  return desc;
}

// Every field kind and flag.
struct Sample {
  // Not empty, so a key that was left out can be told from one that was read as "".
  std::string text = "default";
  std::optional<std::string> maybe_text;
  // A missing key keeps "x" while null gives "", so the two cases stay distinguishable.
  std::string null_empty = "x";
  std::optional<std::string> empty_absent;
  uint32_t u32 = 5;
  uint64_t u64 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint64_t count = 0;
  double f64 = 0;
  float f32 = 0;
  bool flag = true;
  std::optional<double> maybe_f64;
  std::optional<bool> maybe_flag;
  UtcTime at;
  std::optional<UtcTime> maybe_at;
  std::vector<std::string> list;
  std::optional<std::vector<std::string>> maybe_list;
  std::unordered_map<std::string, uint32_t> counts;
  Point point;
  std::optional<Point> maybe_point;
  std::vector<Point> points;
  Mode mode = Mode::least_shown;
  Side side = Side::left;
  std::optional<std::array<float, 2>> position;
  Rgb colour;
  // This field and the next are left out of the default output, one for having no value and the
  // other for being empty.
  std::optional<std::string> omit_absent;
  std::string omit_empty;

  friend bool operator==(const Sample&, const Sample&) = default;
};

const RecordDesc& json_record(std::type_identity<Sample>) {
  // The order of these 28 fields is part of the tests: kDefaultSample and the written documents
  // list the keys in it, and the array in ExtraArrayElements gives one value per field before its
  // surplus one. A new field has to be added there too.
  static const RecordDesc desc = record<Sample>("Sample")
                                     .field<&Sample::text>("text")
                                     .field<&Sample::maybe_text>("maybe_text")
                                     .field<&Sample::null_empty, null_as_empty>("null_empty")
                                     .field<&Sample::empty_absent, empty_as_absent>("empty_absent")
                                     .field<&Sample::u32>("u32")
                                     .field<&Sample::u64>("u64")
                                     .field<&Sample::i32>("i32")
                                     .field<&Sample::i64>("i64")
                                     .field<&Sample::count, usize>("count")
                                     .field<&Sample::f64>("f64")
                                     .field<&Sample::f32>("f32")
                                     .field<&Sample::flag>("flag")
                                     .field<&Sample::maybe_f64>("maybe_f64")
                                     .field<&Sample::maybe_flag>("maybe_flag")
                                     .field<&Sample::at>("at")
                                     .field<&Sample::maybe_at>("maybe_at")
                                     .field<&Sample::list>("list")
                                     .field<&Sample::maybe_list>("maybe_list")
                                     .field<&Sample::counts>("counts")
                                     .field<&Sample::point>("point")
                                     .field<&Sample::maybe_point>("maybe_point")
                                     .field<&Sample::points>("points")
                                     .field<&Sample::mode>("mode")
                                     .field<&Sample::side>("side")
                                     .field<&Sample::position>("position")
                                     .field<&Sample::colour>("colour")
                                     .field<&Sample::omit_absent, omit_if_absent>("omit_absent")
                                     .field<&Sample::omit_empty, omit_if_empty>("omit_empty");
  return desc;
}

// A record with required keys and an after-read step.
struct Download {
  std::string file;
  UtcTime downloaded_at;
  std::string url;
  friend bool operator==(const Download&, const Download&) = default;
};

void trim_trailing_slashes(Download& download) {
  while (download.url.ends_with('/')) download.url.pop_back();
}

const RecordDesc& json_record(std::type_identity<Download>) {
  // The two required fields come first, so an array may stop after two elements and url keeps its
  // default.
  static const RecordDesc desc = record<Download>("Download")
                                     .field<&Download::file, required>("file")
                                     .field<&Download::downloaded_at, required>("downloaded_at")
                                     .field<&Download::url>("url")
                                     .after_read<&trim_trailing_slashes>();
  return desc;
}

// Reads the document as text and, parsed first, as a value tree; both must agree.
template <class T>
T read_both(std::string_view document) {
  // EXPECT is used rather than ASSERT, which can only return from a void function. The streamed
  // error text is evaluated only when the expectation fails, so error() is not called on a good
  // result.
  auto from_text = json_read_document<T>(document);
  EXPECT_TRUE(from_text.ok()) << document << ": " << from_text.error().to_string();
  auto tree = json_parse_value(document);
  EXPECT_TRUE(tree.ok()) << document;
  auto from_tree = json_read_value<T>(std::move(tree).take());
  EXPECT_TRUE(from_tree.ok()) << document << ": " << from_tree.error().to_string();
  // Gives the caller a default value, so that its own comparisons can still run after a failed
  // read.
  if (!from_text.ok() || !from_tree.ok()) return T{};
  EXPECT_TRUE(*from_text == *from_tree) << document;
  return std::move(from_text).take();
}

template <class T>
std::string text_error(std::string_view document) {
  auto result = json_read_document<T>(document);
  // No error message has this form, so a test can also expect a successful read by comparing with
  // "(read)".
  return result.ok() ? "(read)" : result.error().to_string();
}

template <class T>
std::string tree_error(std::string_view document) {
  auto tree = json_parse_value(document);
  // The prefix sets a failure to build the tree apart from a failure to read the record from it;
  // both would otherwise look alike.
  if (!tree.ok()) return "(no tree) " + tree.error().to_string();
  auto result = json_read_value<T>(std::move(tree).take());
  return result.ok() ? "(read)" : result.error().to_string();
}

// The output for a Sample nobody has changed. Absent optionals appear as null, doubles keep a
// decimal part as in 0.0, and the two omit_ keys do not occur.
constexpr std::string_view kDefaultSample =
    R"({"text":"default","maybe_text":null,"null_empty":"x","empty_absent":null,"u32":5,"u64":0,)"
    R"("i32":0,"i64":0,"count":0,"f64":0.0,"f32":0.0,"flag":true,"maybe_f64":null,"maybe_flag":null,)"
    R"("at":"1970-01-01T00:00:00Z","maybe_at":null,"list":[],"maybe_list":null,"counts":{},)"
    R"("point":{"x":0,"label":""},"maybe_point":null,"points":[],"mode":"least_shown","side":"left",)"
    R"("position":null,"colour":"#000000"})";

TEST(RecordTest, MissingKeysKeepTheirDefaults) {
  // The empty object and the empty array both supply no values, so each field keeps the default of
  // its member.
  EXPECT_EQ(read_both<Sample>("{}"), Sample{});
  EXPECT_EQ(read_both<Sample>("[]"), Sample{});
  EXPECT_EQ(json_write_compact(Sample{}), kDefaultSample);
}

TEST(RecordTest, EveryKindReadsAndWritesBack) {
  // Takes the integer fields to their limits and mixes the accepted forms: an escaped character, a
  // whole number for a double, a time with an offset, and points given both as objects and as
  // arrays.
  constexpr std::string_view document =
      R"({"text":"t\u00e9\"","maybe_text":"","null_empty":"n","empty_absent":"e","u32":4294967295,)"
      R"("u64":18446744073709551615,"i32":-2147483648,"i64":-9223372036854775808,"count":7,"f64":3,)"
      R"("f32":0.25,"flag":false,"maybe_f64":-0,"maybe_flag":false,"at":"2024-05-01T08:30:00+08:00",)"
      R"("maybe_at":"2024-05-01T00:00:00.5Z","list":["a","b"],"maybe_list":[],"counts":{"k":3},)"
      R"("point":[4,"p"],"maybe_point":{"label":"q"},"points":[{"x":-1},[2]],"mode":"random",)"
      R"("side":"right","position":[0.25,1],"colour":"#0a0b0c","omit_absent":"o","omit_empty":"m"})";
  Sample sample = read_both<Sample>(document);
  EXPECT_EQ(sample.text, "t\xC3\xA9\"");
  EXPECT_EQ(sample.maybe_text, "");
  EXPECT_EQ(sample.u32, UINT32_MAX);
  EXPECT_EQ(sample.u64, UINT64_MAX);
  EXPECT_EQ(sample.i32, INT32_MIN);
  EXPECT_EQ(sample.i64, INT64_MIN);
  EXPECT_EQ(sample.f64, 3.0);
  // Since -0.0 == 0.0 holds, a comparison would not notice a lost sign; signbit does.
  EXPECT_TRUE(sample.maybe_f64 && std::signbit(*sample.maybe_f64));
  // 08:30 at an offset of +08:00 is 00:30 in UTC.
  EXPECT_EQ(sample.at, parse_rfc3339("2024-05-01T00:30:00Z").value());
  EXPECT_EQ(sample.point, (Point{4, "p"}));
  EXPECT_EQ(sample.maybe_point, (Point{0, "q"}));
  // The array form [2] stops after x, so label keeps its empty default, just as it does for the
  // object that gives only x.
  EXPECT_EQ(sample.points, (std::vector<Point>{{-1, ""}, {2, ""}}));
  EXPECT_EQ(sample.mode, Mode::random);
  EXPECT_EQ(sample.side, Side::right);
  EXPECT_EQ(sample.position, (std::array<float, 2>{0.25f, 1.0f}));
  EXPECT_EQ(sample.colour, (Rgb{10, 11, 12}));

  std::string written = json_write_compact(sample);
  // The output is normalised and so differs from the input: 3 becomes 3.0, -0 becomes -0.0, the
  // time moves to UTC, half a second is written as .500, and points given as arrays come out as
  // objects.
  EXPECT_EQ(written,
            R"({"text":"té\"","maybe_text":"","null_empty":"n","empty_absent":"e","u32":4294967295,)"
            R"("u64":18446744073709551615,"i32":-2147483648,"i64":-9223372036854775808,"count":7,"f64":3.0,)"
            R"("f32":0.25,"flag":false,"maybe_f64":-0.0,"maybe_flag":false,"at":"2024-05-01T00:30:00Z",)"
            R"("maybe_at":"2024-05-01T00:00:00.500Z","list":["a","b"],"maybe_list":[],"counts":{"k":3},)"
            R"("point":{"x":4,"label":"p"},"maybe_point":{"x":0,"label":"q"},)"
            R"("points":[{"x":-1,"label":""},{"x":2,"label":""}],"mode":"random","side":"right",)"
            R"("position":[0.25,1.0],"colour":"#0a0b0c","omit_absent":"o","omit_empty":"m"})");
  // The normalised text must still read as the same record, by both routes.
  EXPECT_EQ(read_both<Sample>(written), sample);
}

TEST(RecordTest, NullRules) {
  Sample sample = read_both<Sample>(
      R"({"maybe_text":null,"null_empty":null,"empty_absent":null,"maybe_f64":null,"maybe_flag":null,)"
      R"("maybe_at":null,"maybe_list":null,"maybe_point":null,"position":null})");
  Sample expected;
  // The one difference from a default Sample: null replaces the "x" of this field, while the
  // optionals in the document were absent to begin with.
  expected.null_empty = "";
  EXPECT_EQ(sample, expected);
  // An empty text counts as absent under this flag, but a text of three blanks is not empty and is
  // kept as it is.
  EXPECT_EQ(read_both<Sample>(R"({"empty_absent":""})").empty_absent, std::nullopt);
  EXPECT_EQ(read_both<Sample>(R"({"empty_absent":"   "})").empty_absent, "   ");
  EXPECT_EQ(read_both<Sample>(R"({"null_empty":""})").null_empty, "");
}

TEST(RecordTest, UnknownKeysAreSkippedButMustBeWellFormed) {
  // "Text" is unknown because keys are compared with their case, and "zz" is skipped with all its
  // nested values. The u32 after them must still be found, which shows that skipping stops at the
  // right place.
  EXPECT_EQ(read_both<Sample>(R"({"zz":[[{"a":[1,{"b":null}]}],"\u0041"],"Text":1,"u32":6})").u32, 6u);
  // Skipped values are still checked. Column 10 is the closing bracket after the comma, and column
  // 11 in the next case is the last digit of the number.
  EXPECT_EQ(text_error<Sample>(R"({"zz":[1,],"u32":6})"), "trailing comma at line 1 column 10");
  EXPECT_EQ(text_error<Sample>(R"({"zz":1e400})"), "number out of range at line 1 column 11");
  // The record's own object counts towards the nesting limit of a skipped value.
  std::string nested = R"({"zz":)" + std::string(126, '[') + std::string(126, ']') + "}";
  // 126 arrays inside the record's object make 127 levels, which is still accepted.
  EXPECT_EQ(text_error<Sample>(nested), "(read)");
  nested = R"({"zz":)" + std::string(127, '[') + std::string(127, ']') + "}";
  // One more array makes 128 levels. The six characters before the first bracket put the 127th
  // bracket at column 133, where the reader gives up.
  EXPECT_EQ(text_error<Sample>(nested), "recursion limit exceeded at line 1 column 133");
}

TEST(RecordTest, RepeatedKeys) {
  // Column 14 is the closing quote of the second key, so the failure comes before its value is
  // read. The next case shows that repeating the same value does not help.
  EXPECT_EQ(text_error<Sample>(R"({"u32":1,"u32":2})"), "duplicate field `u32` at line 1 column 14");
  EXPECT_EQ(text_error<Sample>(R"({"text":"a","text":"a"})"), "duplicate field `text` at line 1 column 18");
  // The tree has already merged the two members into one by the time the record is read, so no
  // duplicate is left to report, and the last value, 2, remains.
  EXPECT_EQ(tree_error<Sample>(R"({"u32":1,"u32":2})"), "(read)");
  auto tree = json_parse_value(R"({"u32":1,"u32":2})");
  EXPECT_EQ(json_read_value<Sample>(std::move(tree).take())->u32, 2u);
  // In a map the last value wins, from text and from a tree.
  EXPECT_EQ(read_both<Sample>(R"({"counts":{"a":1,"b":2,"a":3}})").counts,
            (std::unordered_map<std::string, uint32_t>{{"a", 3}, {"b", 2}}));
}

// The message is given without a position, so that one case serves both the text and the tree.
struct ErrorCase {
  std::string document;
  std::string message;
};

TEST(RecordTest, WrongValuesFailAlikeFromTextAndTree) {
  // Many cases sit just past a limit. 4294967296 is one more than a uint32_t holds, and
  // 9223372036854775808 one more than an int64_t holds, yet both are still reported as integers.
  // 18446744073709551616 exceeds even uint64_t, so it is read as a floating point number and fails
  // by type rather than by value. A number written with a fraction or an exponent is floating
  // point too, so 5.0 and 1e3 do not fit an integer field although they are whole.
  const ErrorCase cases[] = {
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"u32":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"u32":5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"u32":1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"u32":"5"})", "invalid type: string \"5\", expected u32"},
      {R"({"u32":null})", "invalid type: null, expected u32"},
      {R"({"u64":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"u64":18446744073709551616})", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"i32":1.5})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"count":"3"})", "invalid type: string \"3\", expected usize"},
      {R"({"f64":"1"})", "invalid type: string \"1\", expected f64"},
      {R"({"f64":null})", "invalid type: null, expected f64"},
      {R"({"f32":true})", "invalid type: boolean `true`, expected f32"},
      {R"({"flag":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"flag":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"maybe_flag":0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"text":null})", "invalid type: null, expected a string"},
      {R"({"text":5})", "invalid type: integer `5`, expected a string"},
      {R"({"maybe_text":[]})", "invalid type: sequence, expected a string"},
      {R"({"null_empty":{}})", "invalid type: map, expected a string"},
      {R"({"list":null})", "invalid type: null, expected a sequence"},
      {R"({"list":{}})", "invalid type: map, expected a sequence"},
      {R"({"list":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"maybe_list":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"counts":[]})", "invalid type: sequence, expected a map"},
      {R"({"counts":{"a":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"point":null})", "invalid type: null, expected struct Point"},
      {R"({"point":"p"})", "invalid type: string \"p\", expected struct Point"},
      {R"({"points":[null]})", "invalid type: null, expected struct Point"},
      {R"({"mode":"Random"})", "unknown variant `Random`, expected one of `least_shown`, `sequential`, `random`"},
      {R"({"side":"up"})", "unknown variant `up`, expected `left` or `right`"},
      {R"({"mode":1})", "invalid type: integer `1`, expected enum Mode"},
      {R"({"mode":{"nope":null}})", "unknown variant `nope`, expected one of `least_shown`, `sequential`, `random`"},
      {R"({"mode":{"random":1}})", "invalid type: integer `1`, expected unit variant"},
      {R"({"mode":{"random":null,"sequential":null}})", "invalid value: map, expected map with a single key"},
      {R"({"mode":{}})", "invalid value: map, expected map with a single key"},
      {R"({"at":"2024-05-01"})", "premature end of input"},
      {R"({"at":"2024-05-01T08:30:00Zx"})", "trailing input"},
      {R"({"maybe_at":5})", "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
      {R"({"position":[1]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"position":["a",1]})", "invalid type: string \"a\", expected f32"},
      {R"({"colour":"red"})", "invalid colour"},
      {R"(5)", "invalid type: integer `5`, expected struct Sample"},
      {R"("")", "invalid type: string \"\", expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample"},
  };
  for (const auto& c : cases) {
    std::string from_text = text_error<Sample>(c.document);
    // The text error is the same message followed by its position, so only the beginning is
    // compared; the tree knows no positions and must match in full.
    EXPECT_TRUE(from_text.starts_with(c.message + " at line 1 column ")) << c.document << " gave " << from_text;
    EXPECT_EQ(tree_error<Sample>(c.document), c.message) << c.document;
  }
}

TEST(RecordTest, ErrorPositionCountsTheValue) {
  // The position is that of the last character read. Here null ends at column 12, and in the next
  // case -1 ends at column 11 of the second line.
  EXPECT_EQ(text_error<Sample>(R"({"text":null})"), "invalid type: null, expected a string at line 1 column 12");
  EXPECT_EQ(text_error<Sample>("{\n  \"u32\": -1\n}"), "invalid value: integer `-1`, expected u32 at line 2 column 11");
  // The opening brace already tells the kind, so the error points at column 9 and not at the end
  // of the map.
  EXPECT_EQ(text_error<Sample>(R"({"list":{}})"), "invalid type: map, expected a sequence at line 1 column 9");
  // A byte order mark is not skipped, so the document fails at its first byte.
  EXPECT_EQ(text_error<Sample>("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
  // Nothing has been read from an empty document, hence column 0.
  EXPECT_EQ(text_error<Sample>(""), "EOF while parsing a value at line 1 column 0");
  // White space may follow the document, but in the next case the second object, at column 4, may
  // not.
  EXPECT_EQ(text_error<Sample>("{} \n\t"), "(read)");
  EXPECT_EQ(text_error<Sample>("{} {}"), "trailing characters at line 1 column 4");
}

TEST(RecordTest, ExtraArrayElements) {
  const ErrorCase cases[] = {
      {R"({"point":[1,"a",3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"position":[1,2,3]})", "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tree_error<Sample>(c.document), c.message) << c.document;
    // The expected text ends in "column 1", which also matches columns 10 to 19. The surplus
    // elements stand at columns 17 and 18.
    EXPECT_TRUE(text_error<Sample>(c.document).starts_with("trailing characters at line 1 column 1"))
        << text_error<Sample>(c.document);
  }
  // Supplies a valid value for each of the 28 fields and then 99 as the twenty-ninth. The error
  // therefore comes from the record running out of fields and not from a wrong type; 99 starts at
  // column 142.
  std::string too_long =
      R"(["a",null,"b",null,1,2,3,4,5,6.0,7.0,true,null,null,"2024-05-01T00:00:00Z",null,[],null,{},)"
             R"({},null,[],"random","left",null,"#000000",null,"",99])";
  EXPECT_EQ(text_error<Sample>(too_long), "trailing characters at line 1 column 142");
  EXPECT_EQ(tree_error<Sample>(too_long), "invalid length 29, expected fewer elements in array");
}

TEST(RecordTest, RequiredKeys) {
  // A missing key is known only once the object ends, so the position is that of the closing
  // brace.
  EXPECT_EQ(text_error<Download>(R"({"file":"a"})"), "missing field `downloaded_at` at line 1 column 12");
  // Both required keys are missing here, and the error names the one declared first.
  EXPECT_EQ(tree_error<Download>(R"({"url":"u"})"), "missing field `file`");
  EXPECT_EQ(text_error<Download>(R"(["a"])"),
            "invalid length 1, expected struct Download with 3 elements at line 1 column 5");
  EXPECT_EQ(tree_error<Download>(R"([])"), "invalid length 0, expected struct Download with 3 elements");
  // Two elements are enough, since url is not required. 10:30 at +02:00 is written as 08:30 in
  // UTC, and the url that was not given appears as its empty default.
  Download read = read_both<Download>(R"(["d/f.jpg","2024-05-01T10:30:00+02:00"])");
  EXPECT_EQ(json_write_compact(read), R"({"file":"d/f.jpg","downloaded_at":"2024-05-01T08:30:00Z","url":""})");
}

TEST(RecordTest, AfterReadStepRunsOnBothRoads) {
  // Both trailing slashes go, and the slashes inside the address stay. The next case runs the same
  // step after the array form.
  EXPECT_EQ(read_both<Download>(R"({"file":"f","downloaded_at":"2024-05-01T00:00:00Z","url":"https://a/b//"})").url,
            "https://a/b");
  EXPECT_EQ(read_both<Download>(R"(["f","2024-05-01T00:00:00Z","u/"])").url, "u");
}

TEST(RecordTest, WriterFlagsLeaveKeysOut) {
  Sample sample;
  sample.omit_empty = "";
  // Looks for the prefix shared by both keys, so either of them appearing in the output would
  // fail.
  EXPECT_EQ(json_write_compact(sample).find("omit_"), std::string::npos);
  // The optional now holds a value, if an empty one. omit_if_absent asks only whether there is a
  // value, so the key is written, unlike under omit_if_empty.
  sample.omit_absent = "";
  EXPECT_NE(json_write_compact(sample).find(R"("omit_absent":"")"), std::string::npos);
}

TEST(RecordTest, EnumReadsTheObjectForm) {
  // The object form gives the same value as the plain text "sequential".
  EXPECT_EQ(read_both<Sample>(R"({"mode":{"sequential":null}})").mode, Mode::sequential);
  EXPECT_EQ(read_both<Sample>(R"({"side":{"right":null}})").side, Side::right);
}

TEST(RecordTest, PrettyForm) {
  // Two spaces per level, and no line break after the last brace. An empty list stays on one line
  // as [].
  EXPECT_EQ(json_write_pretty(Point{3, "a"}), "{\n  \"x\": 3,\n  \"label\": \"a\"\n}");
  EXPECT_EQ(json_write_pretty(std::vector<Point>{}), "[]");
  EXPECT_EQ(json_write_pretty(std::vector<Point>{{1, ""}}), "[\n  {\n    \"x\": 1,\n    \"label\": \"\"\n  }\n]");

  Sample sample;
  sample.list = {"a"};
  // A single entry keeps the expected text independent of the map's iteration order.
  sample.counts = {{"k", 1}};
  sample.position = std::array<float, 2>{0.5f, 1.0f};
  std::string pretty = json_write_pretty(sample);
  // The line breaks at both ends of each fragment pin the indentation and the comma as well as the
  // key and its value.
  EXPECT_NE(pretty.find("\n  \"list\": [\n    \"a\"\n  ],\n"), std::string::npos) << pretty;
  EXPECT_NE(pretty.find("\n  \"maybe_list\": null,\n  \"counts\": {\n    \"k\": 1\n  },\n"), std::string::npos);
  EXPECT_NE(pretty.find("\n  \"points\": [],\n"), std::string::npos);
  EXPECT_NE(pretty.find("\n  \"position\": [\n    0.5,\n    1.0\n  ],\n"), std::string::npos);
  // colour is the last key written because both omit_ fields are left out, and no comma may follow
  // it.
  EXPECT_TRUE(pretty.ends_with("\"colour\": \"#000000\"\n}"));
  EXPECT_EQ(read_both<Sample>(pretty), sample);
}

}  // namespace
}  // namespace json
