/*
 * Checks the value tree that json_parse_value() builds from JSON text: which number form a literal
 * gets, how repeated keys collapse, how string escapes decode, and that order and kinds survive.
 * The tests go through one parse() helper and then inspect the tree by its accessors.
 */
#include "lib/json/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/json/json.h"

namespace json {
namespace {

// A failed parse is recorded with the document and the error text, then a default value is
// returned, so the test goes on to its own checks. The streamed error() is evaluated only when the
// expectation fails.
JsonValue parse(std::string_view document) {
  auto value = json_parse_value(document);
  EXPECT_TRUE(value.ok()) << document << ": " << value.error().to_string();
  return value.ok() ? std::move(value).take() : JsonValue();
}

TEST(JsonValueTest, NumberFormFollowsTheLiteral) {
  struct Case {
    std::string literal;
    Number expected;
  };
  // The pairs straddle the integer limits: 18446744073709551615 is the largest uint64_t and stays
  // an integer, while one more becomes a double, and likewise below INT64_MIN. A fraction or an
  // exponent gives a double even for a whole value such as 1e2, and 1e-400 underflows to zero
  // instead of failing.
  const Case cases[] = {
      {"0", Number::from_u64(0)},
      {"18446744073709551615", Number::from_u64(UINT64_MAX)},
      {"18446744073709551616", Number::from_f64(18446744073709551616.0)},
      {"-1", Number::from_i64(-1)},
      {"-9223372036854775808", Number::from_i64(INT64_MIN)},
      {"-9223372036854775809", Number::from_f64(-9223372036854775809.0)},
      {"1.0", Number::from_f64(1.0)},
      {"1e2", Number::from_f64(100.0)},
      {"-2.5E-3", Number::from_f64(-0.0025)},
      {"1e-400", Number::from_f64(0.0)},
      {"4.9e-324", Number::from_f64(4.9e-324)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.literal).as_number(), c.expected) << c.literal;

  // No integer form can hold a negative zero, so the literal must become a double. The sign is
  // tested by itself since -0.0 == 0.0 holds for doubles.
  Number minus_zero = parse("-0").as_number();
  EXPECT_EQ(minus_zero.form, Number::Form::f64);
  EXPECT_TRUE(std::signbit(minus_zero.f));
}

TEST(JsonValueTest, RepeatedKeyKeepsFirstPlaceAndLastValue) {
  JsonValue value = parse(R"({"a": 1, "b": 2, "a": 3})");
  const JsonObject& object = value.as_object();
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object[0].key, "a");
  EXPECT_EQ(object[0].value.as_number(), Number::from_u64(3));
  EXPECT_EQ(object[1].key, "b");

  // Past the size where lookups use an index.
  std::string large = "{";
  // Writes k0 to k39, each with its own number as value, and then repeats k3 and k39. The 42
  // members must collapse to 40, with the repeats overwriting the values at places 3 and 39.
  for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  large += "\"k3\":\"last\",\"k39\":true}";
  JsonValue big = parse(large);
  ASSERT_EQ(big.as_object().size(), 40u);
  EXPECT_EQ(big.as_object()[3].value.as_string(), "last");
  EXPECT_TRUE(big.as_object()[39].value.as_bool());
  EXPECT_EQ(*big.find("k7"), JsonValue(Number::from_u64(7)));
}

TEST(JsonValueTest, StringsAreDecoded) {
  EXPECT_EQ(parse(R"("\"\\\/\b\f\n\r\t")").as_string(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(parse(R"("\u00e9\u4E2D")").as_string(), "\xC3\xA9\xE4\xB8\xAD");
  // A surrogate pair is one code point: d83d and de00 combine to U+1F600, which takes four UTF-8
  // bytes, not two sequences of three.
  EXPECT_EQ(parse(R"("\ud83d\ude00")").as_string(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(parse("\"caf\xC3\xA9 \xF0\x9F\x98\x80\"").as_string(), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // The explicit length keeps the zero byte and the b after it; a plain C string would end at the
  // a.
  EXPECT_EQ(parse(R"("a\u0000b")").as_string(), std::string("a\0b", 3));
}

TEST(JsonValueTest, TreeKeepsDocumentOrderAndKinds) {
  JsonValue value = parse(R"([null, true, false, "s", [], {}, {"z": 1, "a": 2}])");
  const JsonArray& array = value.as_array();
  ASSERT_EQ(array.size(), 7u);
  EXPECT_TRUE(array[0].is_null());
  EXPECT_TRUE(array[1].as_bool());
  EXPECT_FALSE(array[2].as_bool());
  EXPECT_EQ(array[3].as_string(), "s");
  EXPECT_TRUE(array[4].as_array().empty());
  EXPECT_TRUE(array[5].as_object().empty());
  EXPECT_EQ(array[6].as_object()[0].key, "z");
  EXPECT_EQ(array[6].find("a")->as_number(), Number::from_u64(2));
  EXPECT_EQ(array[6].find("missing"), nullptr);
  // A lookup on a value that is not an object, here a string, answers nullptr just as a missing
  // key does.
  EXPECT_EQ(array[3].find("a"), nullptr);
}

}  // namespace
}  // namespace json
