/*
 * Pins down the exact error text and position for malformed JSON, along with the nesting limit,
 * the accepted white space and the checking done by skip(). Most cases send a whole document
 * through json_parse_value and compare the full message, so a change in wording or in column
 * counting shows up here. The last test drives a TextSource by hand, in the order its protocol
 * requires.
 */
#include "lib/json/text_source.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/json/json.h"

namespace json {
namespace {

// A document that parses gives "(parsed)", so one that is wrongly accepted shows up as an ordinary
// mismatch.
std::string parse_error(std::string_view document) {
  auto value = json_parse_value(document);
  if (value.ok()) return "(parsed)";
  return value.error().to_string();
}

struct SyntaxCase {
  std::string document;
  std::string message;
};

TEST(TextSourceTest, SyntaxErrorsCarryTheirPosition) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"/* note */ 1", "expected value at line 1 column 1"},
      {"[1,,2]", "expected value at line 1 column 4"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"{\n  \"a\": falze\n}", "expected ident at line 2 column 11"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}x", "trailing characters at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"007", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1e999]", "number out of range at line 1 column 7"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
  };
  // The document is added to the failure output, because several cases share the same message.
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.document), c.message) << c.document;
}

TEST(TextSourceTest, NestingStopsAtTheHundredAndTwentyEighthContainer) {
  std::string deep = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(json_parse_value(deep).ok());
  // Bracket number 128 is refused as it is reached, so the closing brackets play no part in the
  // result.
  std::string too_deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(too_deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each opening takes 5 bytes, so the brace of object 128 is byte 127 * 5 + 1 = 636. The objects
  // can stay unclosed, since reading stops there.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(TextSourceTest, WhiteSpaceIsOnlySpaceTabLineFeedAndCarriageReturn) {
  EXPECT_TRUE(json_parse_value(" \t\r\n[ 1 ,\t2 ]\r\n \n").ok());
  // Form feed and vertical tab are tried on both sides of a value: before it they are no start of
  // a value, after it they are leftovers.
  EXPECT_EQ(parse_error("\f1"), "expected value at line 1 column 1");
  EXPECT_EQ(parse_error("1\v"), "trailing characters at line 1 column 2");
}

TEST(TextSourceTest, SkipChecksTheSkippedValue) {
  // The value of x is well-formed and mixes nested containers, literals and an escape; the value
  // of z has a trailing comma.
  TextSource source("{\"x\": [1, {\"y\": [true, null, \"\\u00e9\"]}], \"z\": [1,]}");
  // peek() comes first because begin_object() expects the cursor to be on the brace already.
  ASSERT_EQ(*source.peek(), Kind::object);
  ASSERT_TRUE(source.begin_object().ok());
  std::string_view key;
  ASSERT_TRUE(*source.next_key(key));
  EXPECT_EQ(key, "x");
  EXPECT_TRUE(source.skip().ok());
  // Finding z shows that the skip stopped exactly after the value of x.
  ASSERT_TRUE(*source.next_key(key));
  EXPECT_EQ(key, "z");
  // The escape in the source text stays six bytes long, which puts the refused bracket at column
  // 51.
  auto skipped = source.skip();
  ASSERT_FALSE(skipped.ok());
  EXPECT_EQ(skipped.error().to_string(), "trailing comma at line 1 column 51");
}

}  // namespace
}  // namespace json
