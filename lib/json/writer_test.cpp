/*
 * Checks the exact text that Writer produces: escapes, number formats and the two layouts. Most
 * tests write a single value or a small document and compare the whole output, while the round
 * trip test calls append_double() directly and reads its text back with std::from_chars.
 */
#include "lib/json/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "lib/json/float_text.h"

namespace json {
namespace {

std::string compact_string(std::string_view text) {
  Writer writer;
  writer.string(text);
  // take() can be called only on an rvalue, as it moves the buffer out, hence the std::move on a
  // local writer.
  return std::move(writer).take();
}

std::string double_text(double value) {
  Writer writer;
  writer.f64(value);
  return std::move(writer).take();
}

TEST(WriterTest, EscapesMinimally) {
  EXPECT_EQ(compact_string("a\tb\"c/\xC3\xA9\\"), "\"a\\tb\\\"c/\xC3\xA9\\\\\"");
  // The length of 8 is given so that the final zero byte counts as text. 0x7f is expected
  // unescaped: only bytes below 0x20, the quote and the backslash need an escape.
  EXPECT_EQ(compact_string(std::string("\b\f\n\r\x01\x1f\x7f\0", 8)), "\"\\b\\f\\n\\r\\u0001\\u001f\x7f\\u0000\"");
  EXPECT_EQ(compact_string(""), "\"\"");
}

TEST(WriterTest, EscapesAreFoundAtEveryPositionOfLongText) {
  // Long text is scanned in blocks: each special byte must be found wherever it falls, and
  // bytes at and above 0x7f next to it must pass unchanged.
  const std::pair<char, std::string_view> specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"},
                                                        {'\x1f', "\\u001f"}, {'\0', "\\u0000"}};
  for (const auto& [special, escaped] : specials) {
    for (size_t at = 0; at < 20; ++at) {
      // Twenty bytes make two blocks of eight and a short one of four, so `at` reaches both block
      // edges and the padded tail. The neighbours wrap round: for `at` 19 they land at 0 and 1.
      std::string text(20, ' ');
      text[(at + 1) % 20] = '\x7f';
      text[(at + 2) % 20] = '\xff';
      text[at] = special;
      std::string expected = "\"" + text.substr(0, at) + std::string(escaped) + text.substr(at + 1) + "\"";
      // The byte is printed as a number because a zero or a line break would garble the message.
      EXPECT_EQ(compact_string(text), expected) << "byte " << int(special) << " at " << at;
    }
  }
  const std::string plain = "plain text of many blocks, \xC3\xA9 and ~ and \x7f included";
  EXPECT_EQ(compact_string(plain), "\"" + plain + "\"");
}

TEST(WriterTest, DoublesAreShortestAndPlainForOrdinaryMagnitudes) {
  struct Case {
    double value;
    std::string text;
  };
  // The plain form runs up to 9999999999999998.0, the last double below 1e16, where the exponent
  // form starts. Whole values keep a ".0", so 3 reads back as a floating-point literal. The
  // smallest denormal is nearer 4.94e-324, but 5e-324 is the shortest text that identifies it.
  const Case cases[] = {
      {3, "3.0"},
      {0.25, "0.25"},
      {12, "12.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1e-5, "0.00001"},
      {123456.789, "123456.789"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {-2.5e20, "-2.5e20"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(double_text(c.value), c.text) << c.text;
}

TEST(WriterTest, FloatsAreShortestForTheirOwnPrecision) {
  Writer writer;
  writer.begin_array();
  // Widened to double, 0.1f would print as 0.10000000149011612; the short text shows that the
  // digits are chosen for float precision.
  writer.f32(0.1f);
  writer.f32(1.0f);
  writer.f32(0.3f);
  writer.f32(std::numeric_limits<float>::infinity());
  writer.end_array();
  EXPECT_EQ(std::move(writer).take(), "[0.1,1.0,0.3,null]");
}

TEST(WriterTest, DoubleTextReadsBackToTheSameBits) {
  // The fixed seed gives the same inputs on every run. Random bit patterns, unlike random values
  // from a range, spread over all exponents and both signs.
  std::mt19937_64 random(20240501);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Patterns with all exponent bits set are NaN or infinity, which have no JSON number.
    if (!std::isfinite(value)) continue;
    std::string text;
    append_double(text, value);
    double back = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    // Compares bits rather than values, so a lost sign of zero would fail too.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
  }
}

TEST(WriterTest, CompactAndPrettyLayouts) {
  // One document for both styles, with empty containers inside an array and a container as a
  // member's value, the places where commas and line breaks are easiest to misplace.
  auto build = [](Writer& writer) {
    writer.begin_object();
    writer.key("a");
    writer.u64(1);
    writer.key("b");
    writer.begin_array();
    writer.i64(-2);
    writer.boolean(true);
    writer.null();
    writer.begin_object();
    writer.end_object();
    writer.begin_array();
    writer.end_array();
    writer.end_array();
    writer.key("c");
    writer.begin_object();
    writer.key("d");
    writer.string("e");
    writer.end_object();
    writer.end_object();
  };
  Writer compact(Writer::Style::compact);
  build(compact);
  EXPECT_EQ(std::move(compact).take(), R"({"a":1,"b":[-2,true,null,{},[]],"c":{"d":"e"}})");
  Writer pretty(Writer::Style::pretty);
  build(pretty);
  // Depth sets the indent: -2 is written with two containers open and gets four spaces, while the
  // bracket closing "b" follows the pop and gets two.
  EXPECT_EQ(std::move(pretty).take(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    -2,\n"
            "    true,\n"
            "    null,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"c\": {\n"
            "    \"d\": \"e\"\n"
            "  }\n"
            "}");
}

}  // namespace
}  // namespace json
