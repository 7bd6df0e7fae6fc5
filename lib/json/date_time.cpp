/*
 * Converts between RFC 3339 text and UtcTime in both directions. Reading moves one cursor forward
 * over the text, checks each field as it comes, turns the date into a day count and subtracts the
 * zone offset. Writing splits the seconds back into a day and a time of day and appends to the
 * caller's string. Both directions share the convention that nanos of 1,000,000,000 or more stand
 * for second 60, and days_from_civil and civil_from_days undo each other.
 */
#include "lib/json/date_time.h"

#include <chrono>

#include <fmt/format.h>

namespace json {
namespace {

constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";
constexpr std::string_view kOutOfRange = "input is out of range";

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint32_t kNanosPerSecond = 1'000'000'000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month. 1970-01-01 becomes year 1969 with day_of_year 306,
  // and the result is 0.
  year -= month <= 2;
  // Integer division truncates toward zero; the 399 makes negative years round down, so
  // year_of_era stays within 0 to 399. Year -1 gives era -1 and year_of_era 399.
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Appends `value` in exactly `width` decimal digits, zeros in front; `value` has no more.
void append_digits(std::string& out, uint32_t value, size_t width) {
  const size_t start = out.size();
  out.resize(start + width);
  // Fills from the last digit back, so 120 at width 6 becomes 000120.
  for (size_t i = width; i-- > 0; value /= 10) out[start + i] = static_cast<char>('0' + value % 10);
}

CivilDate civil_from_days(int64_t days) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: 146096 gives 145999 / 365 = 399, while without it the year would come out as 400.
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0, so day_of_year 306 gives mp 10, which is January, and day 1.
  int64_t mp = (5 * day_of_year + 2) / 153;
  int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{year_of_era + era * 400 + (month <= 2), month, day};
}

bool is_leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int days_in_month(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table and must be 1 to 12; parse() has checked that through field()
  // before it calls.
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Each step reads at pos_ and leaves it just past what it accepted, so the steps must run in the
// order of the text. pos_ is never reset, so an object serves for one parse.
class Rfc3339Parser {
 public:
  explicit Rfc3339Parser(std::string_view text) : text_(text) {}

  base::Result<UtcTime> parse() {
    int64_t year = TRY(parse_year());
    TRY(expect('-'));
    int month = TRY(field(2, 1, 12));
    TRY(expect('-'));
    int day = TRY(field(2, 1, 31));
    // The day field alone allows up to 31; 2023-02-29 passes there and fails here.
    if (day > days_in_month(year, month)) return fail(kOutOfRange);
    if (at_end()) return fail(kTooShort);
    char separator = text_[pos_];
    if (separator != 'T' && separator != 't' && separator != ' ') return fail(kInvalid);
    ++pos_;
    int hour = TRY(field(2, 0, 23));
    TRY(expect(':'));
    int minute = TRY(field(2, 0, 59));
    TRY(expect(':'));
    int second = TRY(field(2, 0, 60));
    uint32_t nanos = TRY(parse_fraction());
    skip_white_space();
    int64_t offset = TRY(parse_zone());
    skip_white_space();
    if (!at_end()) return fail(kTooLong);

    // Second 60 is folded into second 59, so 23:59:60.25 is stored with 1,250,000,000 nanoseconds.
    // It thus compares later than 23:59:59.999999999 and earlier than the following midnight.
    if (second == 60) {
      second = 59;
      nanos += kNanosPerSecond;
    }
    int64_t local = days_from_civil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return UtcTime{local - offset, nanos};
  }

 private:
  bool at_end() const { return pos_ == text_.size(); }

  base::Error fail(std::string_view message) const { return base::Error(std::string(message)); }

  base::Result<void> expect(char c) {
    if (at_end()) return fail(kTooShort);
    if (text_[pos_] != c) return fail(kInvalid);
    ++pos_;
    return {};
  }

  // Takes exactly `count` digits. Text that ends early and a wrong character give different
  // messages: "8:" fails as invalid at the colon, "8" as too short.
  base::Result<int64_t> digits(size_t count) {
    int64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
      if (at_end()) return fail(kTooShort);
      char c = text_[pos_];
      if (c < '0' || c > '9') return fail(kInvalid);
      value = value * 10 + (c - '0');
      ++pos_;
    }
    return value;
  }

  base::Result<int> field(size_t count, int min, int max) {
    int64_t value = TRY(digits(count));
    if (value < min || value > max) return fail(kOutOfRange);
    return static_cast<int>(value);
  }

  // Four digits, or a sign and four to eleven, as the writer gives years beyond 0 to 9999.
  // Eleven digits keep every second of such a year within 64 bits.
  base::Result<int64_t> parse_year() {
    if (at_end()) return fail(kTooShort);
    char sign = text_[pos_];
    if (sign != '+' && sign != '-') return digits(4);
    ++pos_;
    int64_t year = TRY(digits(4));
    for (int extra = 0; !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9'; ++extra) {
      // Four digits are already read, so seven more make eleven and a twelfth is refused.
      if (extra == 7) return fail(kOutOfRange);
      year = year * 10 + (text_[pos_++] - '0');
    }
    return sign == '-' ? -year : year;
  }

  base::Result<uint32_t> parse_fraction() {
    if (at_end() || text_[pos_] != '.') return 0u;
    ++pos_;
    uint32_t nanos = 0;
    int count = 0;
    for (; !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9'; ++pos_, ++count) {
      // Later digits are still consumed but not added, which truncates instead of rounding and
      // keeps nanos within 32 bits.
      if (count < 9) nanos = nanos * 10 + static_cast<uint32_t>(text_[pos_] - '0');
    }
    if (count == 0) return fail(at_end() ? kTooShort : kInvalid);
    // Scales a short fraction up to nanoseconds: ".5" leaves nanos 5 and count 1, and eight
    // multiplications give 500,000,000.
    for (; count < 9; ++count) nanos *= 10;
    return nanos;
  }

  void skip_white_space() {
    while (!at_end() && is_white_space(text_[pos_])) ++pos_;
  }

  // The zone's offset east of UTC, in seconds.
  base::Result<int64_t> parse_zone() {
    if (at_end()) return fail(kTooShort);
    char c = text_[pos_];
    if (c == 'Z' || c == 'z') {
      ++pos_;
      return int64_t{0};
    }
    if (lower(c) == 'u') {
      // The "u" has not been consumed yet, so the loop starts by matching it again.
      for (char expected : std::string_view("utc")) {
        if (at_end()) return fail(kTooShort);
        if (lower(text_[pos_]) != expected) return fail(kInvalid);
        ++pos_;
      }
      return int64_t{0};
    }
    int sign;
    if (c == '+') {
      sign = 1;
      ++pos_;
    } else if (c == '-') {
      sign = -1;
      ++pos_;
    } else if (text_.substr(pos_).starts_with("\xE2\x88\x92")) {  // U+2212 MINUS SIGN
      sign = -1;
      // The sign takes three bytes in UTF-8.
      pos_ += 3;
    } else {
      return fail(kInvalid);
    }
    int hours = TRY(field(2, 0, 23));
    if (!at_end() && text_[pos_] == ':') {
      ++pos_;
    } else {
      skip_white_space();
    }
    int minutes = TRY(field(2, 0, 59));
    // The sign covers the minutes too: -02:30 is -9000 seconds, and subtracting that in parse()
    // moves the time later.
    return sign * (hours * 3600 + minutes * 60);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

UtcTime UtcTime::now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  int64_t secs = nanos / kNanosPerSecond;
  int64_t rest = nanos % kNanosPerSecond;
  // The remainder takes the sign of the dividend, so a clock before 1970 needs a borrow: -1
  // nanosecond becomes second -1 with 999,999,999.
  if (rest < 0) {
    rest += kNanosPerSecond;
    --secs;
  }
  return UtcTime{secs, static_cast<uint32_t>(rest)};
}

base::Result<UtcTime> parse_rfc3339(std::string_view text) { return Rfc3339Parser(text).parse(); }

void append_rfc3339(std::string& out, UtcTime time) {
  int64_t days = time.unix_secs / kSecondsPerDay;
  int64_t second_of_day = time.unix_secs % kSecondsPerDay;
  // The same borrow for days: second -1 becomes day -1 with second_of_day 86399, or
  // 1969-12-31T23:59:59.
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --days;
  }
  bool leap = time.nanos >= kNanosPerSecond;
  uint32_t fraction = leap ? time.nanos - kNanosPerSecond : time.nanos;
  CivilDate date = civil_from_days(days);
  int64_t second = second_of_day % 60 + (leap ? 1 : 0);

  if (date.year >= 0 && date.year <= 9999) {
    append_digits(out, static_cast<uint32_t>(date.year), 4);
  } else {
    // The width of five includes the sign, so year -1 is written -0001 and 10000 as +10000, which
    // parse_year reads back.
    fmt::format_to(std::back_inserter(out), "{:+05}", date.year);
  }
  out.push_back('-');
  append_digits(out, static_cast<uint32_t>(date.month), 2);
  out.push_back('-');
  append_digits(out, static_cast<uint32_t>(date.day), 2);
  out.push_back('T');
  append_digits(out, static_cast<uint32_t>(second_of_day / 3600), 2);
  out.push_back(':');
  append_digits(out, static_cast<uint32_t>(second_of_day / 60 % 60), 2);
  out.push_back(':');
  append_digits(out, static_cast<uint32_t>(second), 2);
  // Tests the coarsest unit first to find the shortest exact form: 500,000,000 gives .500, 120,000
  // gives .000120 and 1,500 gives .000001500.
  if (fraction % 1'000'000 == 0) {
    if (fraction != 0) {
      out.push_back('.');
      append_digits(out, fraction / 1'000'000, 3);
    }
  } else if (fraction % 1'000 == 0) {
    out.push_back('.');
    append_digits(out, fraction / 1'000, 6);
  } else {
    out.push_back('.');
    append_digits(out, fraction, 9);
  }
  out.push_back('Z');
}

std::string format_rfc3339(UtcTime time) {
  std::string out;
  append_rfc3339(out, time);
  return out;
}

}  // namespace json
