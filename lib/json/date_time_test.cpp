/*
 * Checks the date-time reader and writer, mostly through tables of texts. The tables go through
 * reformat, which parses a text and writes it back in UTC, so a mistake in either direction shows
 * up as a differing string. The writer is also tested alone on given seconds and nanoseconds, and
 * the clock is checked against loose bounds.
 */
#include "lib/json/date_time.h"

#include <gtest/gtest.h>

namespace json {
namespace {

// Turns a failure into text as well, so accepted and rejected inputs can be compared with the same
// string check.
std::string reformat(std::string_view text) {
  auto time = parse_rfc3339(text);
  return time.ok() ? format_rfc3339(*time) : "error: " + time.error().to_string();
}

TEST(DateTimeTest, AcceptedFormsAreConvertedToUtc) {
  struct Case {
    std::string text;
    std::string utc;
  };
  // Besides the spellings of separator and zone, the rows cover offsets that carry into another
  // day, month or year. At the ends of the four-digit range they carry into signed years: one hour
  // east of UTC at the start of year 0 lands in -0001.
  const Case cases[] = {
      {"2024-05-01T08:30:00+08:00", "2024-05-01T00:30:00Z"},
      {"2024-05-01 08:30:00Z", "2024-05-01T08:30:00Z"},
      {"2024-05-01t08:30:00z", "2024-05-01T08:30:00Z"},
      {"2024-05-01T08:30:00 UTC", "2024-05-01T08:30:00Z"},
      {"2024-05-01T08:30:00uTc  ", "2024-05-01T08:30:00Z"},
      {"2024-05-01T08:30:00-02:30", "2024-05-01T11:00:00Z"},
      {"2024-05-01T08:30:00\xE2\x88\x92" "02:00", "2024-05-01T10:30:00Z"},
      {"2024-05-01T08:30:00+0800", "2024-05-01T00:30:00Z"},
      {"2024-05-01T08:30:00 +08 00", "2024-05-01T00:30:00Z"},
      {"2024-01-01T00:30:00+01:00", "2023-12-31T23:30:00Z"},
      {"2024-02-29T23:59:59.999999999-23:59", "2024-03-01T23:58:59.999999999Z"},
      {"2024-05-01T08:30:00.5Z", "2024-05-01T08:30:00.500Z"},
      {"2024-05-01T08:30:00.123456789Z", "2024-05-01T08:30:00.123456789Z"},
      {"2024-05-01T08:30:00.0000015Z", "2024-05-01T08:30:00.000001500Z"},
      {"2024-05-01T08:30:00.000001Z", "2024-05-01T08:30:00.000001Z"},
      {"2024-05-01T08:30:00.1234567891999Z", "2024-05-01T08:30:00.123456789Z"},
      {"2024-05-01T08:30:00.000Z", "2024-05-01T08:30:00Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"2016-12-31T23:59:60.25Z", "2016-12-31T23:59:60.250Z"},
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"0000-01-01T00:00:00+01:00", "-0001-12-31T23:00:00Z"},
      {"9999-12-31T23:59:59-01:00", "+10000-01-01T00:59:59Z"},
      {"+10000-01-01T00:59:59Z", "+10000-01-01T00:59:59Z"},
  };
  // The input is added to the failure message because all rows share this one line; EXPECT_EQ lets
  // the remaining rows run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(reformat(c.text), c.utc) << c.text;
}

TEST(DateTimeTest, RejectedForms) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The expected message depends on where reading stops. "+08" ends before its minutes and is
  // premature, while "+08:00:00" has a complete zone and leaves ":00" as trailing input. A value
  // such as month 13 has valid digits and fails only on its range.
  const Case cases[] = {
      {"2024-05-01", "premature end of input"},
      {"", "premature end of input"},
      {"2024-05-01T08:30:00", "premature end of input"},
      {"2024-05-01T08:30:00.", "premature end of input"},
      {"2024-05-01T08:30:00+08", "premature end of input"},
      {"2024-05-01T08:30:00U", "premature end of input"},
      {"2024-05-01T08:30:00Zx", "trailing input"},
      {"2024-05-01T08:30:00Z 1", "trailing input"},
      {"2024-05-01X08:30:00Z", "input contains invalid characters"},
      {"2024-05-01T08:30:00.Z", "input contains invalid characters"},
      {"2024-05-01T8:30:00Z", "input contains invalid characters"},
      {"24-05-01T08:30:00Z", "input contains invalid characters"},
      {" 2024-05-01T08:30:00Z", "input contains invalid characters"},
      {"2024-05-01T08:30:00GMT", "input contains invalid characters"},
      {"2024-05-01T08:30:00UTX", "input contains invalid characters"},
      {"2024-05-01T08:30:00+08:00:00", "trailing input"},
      {"2024-13-01T00:00:00Z", "input is out of range"},
      {"2024-00-01T00:00:00Z", "input is out of range"},
      {"2023-02-29T00:00:00Z", "input is out of range"},
      {"2024-04-31T00:00:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T08:60:00Z", "input is out of range"},
      {"2024-05-01T08:30:61Z", "input is out of range"},
      {"2024-05-01T08:30:00+24:00", "input is out of range"},
      {"2024-05-01T08:30:00+08:60", "input is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(reformat(c.text), "error: " + c.message) << c.text;
}

TEST(DateTimeTest, WritesFractionDigitsByPrecision) {
  const int64_t second = 1714552200;  // 2024-05-01T08:30:00Z
  // The rows reach each fraction width: none, three, six and nine digits. 120,000 nanoseconds are
  // 120 microseconds, so six digits hold them and the zeros in front must be kept.
  EXPECT_EQ(format_rfc3339({second, 0}), "2024-05-01T08:30:00Z");
  EXPECT_EQ(format_rfc3339({second, 500'000'000}), "2024-05-01T08:30:00.500Z");
  EXPECT_EQ(format_rfc3339({second, 123'456'789}), "2024-05-01T08:30:00.123456789Z");
  EXPECT_EQ(format_rfc3339({second, 1'500}), "2024-05-01T08:30:00.000001500Z");
  EXPECT_EQ(format_rfc3339({second, 120'000}), "2024-05-01T08:30:00.000120Z");
  EXPECT_EQ(format_rfc3339({0, 0}), "1970-01-01T00:00:00Z");
  // One second before the epoch checks that negative seconds round down to the previous day.
  EXPECT_EQ(format_rfc3339({-1, 0}), "1969-12-31T23:59:59Z");
}

TEST(DateTimeTest, NowIsRecent) {
  UtcTime now = UtcTime::now();
  // The lower bound lies in November 2023, so the test relies on the machine's clock being set.
  // The bound on nanos holds because now() never produces the leap second form.
  EXPECT_GT(now.unix_secs, 1700000000);
  EXPECT_LT(now.nanos, 1'000'000'000u);
}

}  // namespace
}  // namespace json
