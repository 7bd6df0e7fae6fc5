#include "src/feeds/rss/feed_date.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "base/ascii.h"

namespace kivora::rss {
namespace {

bool digits_at(std::string_view text, size_t at, size_t count) {
  if (text.size() < at + count) return false;
  for (size_t i = at; i < at + count; ++i) {
    if (!base::is_ascii_digit(text[i])) return false;
  }
  return true;
}

// "YYYY-MM-DD", then optionally "T" or a blank and "hh:mm".
bool has_w3c_date(std::string_view text) {
  return digits_at(text, 0, 4) && text[4] == '-' && digits_at(text, 5, 2) && text[7] == '-' && digits_at(text, 8, 2);
}

// The W3C profile allows what RFC 3339 does not: a date alone, a time without seconds, and
// feeds in the wild leave out the zone. Filled in here so that the RFC 3339 reader takes it.
std::optional<std::string> complete_w3c(std::string_view text) {
  if (!has_w3c_date(text)) return std::nullopt;
  std::string full(text);
  if (full.size() == 10) return full + "T00:00:00Z";
  constexpr size_t kMinutesEnd = 16;
  if (!(full[10] == 'T' || full[10] == 't' || full[10] == ' ') || !digits_at(full, 11, 2) || full[13] != ':' ||
      !digits_at(full, 14, 2)) {
    return std::nullopt;
  }
  size_t time_end = kMinutesEnd;
  if (full.size() > time_end && full[time_end] == ':') {
    time_end += 3;
    if (full.size() > time_end && full[time_end] == '.') {
      ++time_end;
      while (time_end < full.size() && base::is_ascii_digit(full[time_end])) ++time_end;
    }
  } else {
    full.insert(kMinutesEnd, ":00");
    time_end += 3;
  }
  if (time_end <= full.size() && base::trim_ascii_whitespace(std::string_view(full).substr(time_end)).empty()) {
    full.resize(time_end);
    full += 'Z';
  }
  return full;
}

std::optional<json::UtcTime> parse_w3c(std::string_view text) {
  if (auto time = json::parse_rfc3339(text)) return *time;
  auto completed = complete_w3c(text);
  if (!completed) return std::nullopt;
  if (auto time = json::parse_rfc3339(*completed)) return *time;
  return std::nullopt;
}

struct NamedZone {
  std::string_view name;
  int minutes;
};

constexpr std::array<NamedZone, 40> kZones = {{
    {"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"Z", 0},      {"EST", -300}, {"EDT", -240},  {"CST", -360},
    {"CDT", -300}, {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}, {"AKST", -540}, {"AKDT", -480},
    {"HST", -600}, {"AST", -240}, {"ADT", -180}, {"NST", -210}, {"NDT", -150}, {"WET", 0},     {"WEST", 60},
    {"CET", 60},   {"CEST", 120}, {"MET", 60},   {"MEST", 120}, {"EET", 120},  {"EEST", 180},  {"BST", 60},
    {"MSK", 180},  {"JST", 540},  {"KST", 540},  {"HKT", 480},  {"SGT", 480},  {"AWST", 480},  {"ACST", 570},
    {"ACDT", 630}, {"AEST", 600}, {"AEDT", 660}, {"NZST", 720}, {"NZDT", 780},
}};

// The first three letters of the months in lower case, read as one number each.
constexpr uint32_t three_letters(const char* name) {
  return static_cast<uint32_t>(name[0]) << 16 | static_cast<uint32_t>(name[1]) << 8 | static_cast<uint32_t>(name[2]);
}
constexpr std::array<uint32_t, 12> kMonths = {three_letters("jan"), three_letters("feb"), three_letters("mar"),
                                              three_letters("apr"), three_letters("may"), three_letters("jun"),
                                              three_letters("jul"), three_letters("aug"), three_letters("sep"),
                                              three_letters("oct"), three_letters("nov"), three_letters("dec")};

// A small cursor over the text of an RFC 822 date.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void skip(std::string_view separators) {
    auto is_separator = [&](char c) {
      for (char separator : separators) {
        if (c == separator) return true;
      }
      return false;
    };
    while (!at_end() && is_separator(text_[pos_])) ++pos_;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  std::string_view word() {
    size_t start = pos_;
    while (!at_end() && base::is_ascii_letter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Up to max_digits digits; nothing when there is none.
  std::optional<int> number(size_t max_digits, size_t* count = nullptr) {
    size_t start = pos_;
    int value = 0;
    while (!at_end() && base::is_ascii_digit(text_[pos_]) && pos_ - start < max_digits) value = value * 10 + (text_[pos_++] - '0');
    if (count != nullptr) *count = pos_ - start;
    if (pos_ == start) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

std::optional<int> month_number(std::string_view name) {
  if (name.size() < 3) return std::nullopt;
  char lower[3] = {base::ascii_lower(name[0]), base::ascii_lower(name[1]), base::ascii_lower(name[2])};
  uint32_t key = three_letters(lower);
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == key) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// "+hhmm", "-hh:mm", "+hh"; the sign is taken.
std::optional<int> numeric_zone(Scanner& scan, int sign) {
  size_t count = 0;
  auto first = scan.number(4, &count);
  if (!first) return std::nullopt;
  int hours = *first;
  int minutes = 0;
  if (count == 4) {
    hours = *first / 100;
    minutes = *first % 100;
  } else if (count == 2 && scan.take(':')) {
    minutes = scan.number(2).value_or(0);
  } else if (count != 2 && count != 1) {
    return std::nullopt;
  }
  if (hours > 23 || minutes > 59) return std::nullopt;
  return sign * (hours * 60 + minutes);
}

// The zone's offset east of UTC in minutes; 0 for a missing or unknown zone.
std::optional<int> zone_offset(Scanner& scan) {
  scan.skip(" \t");
  if (scan.take('+')) return numeric_zone(scan, 1);
  if (scan.take('-')) return numeric_zone(scan, -1);
  std::string_view name = scan.word();
  int offset = 0;
  for (const NamedZone& zone : kZones) {
    if (base::equal_ignoring_ascii_case(name, zone.name)) {
      offset = zone.minutes;
      break;
    }
  }
  // "GMT+0200"
  if (scan.take('+')) return offset + numeric_zone(scan, 1).value_or(0);
  if (scan.take('-')) return offset + numeric_zone(scan, -1).value_or(0);
  return offset;
}

std::optional<json::UtcTime> parse_rfc822(std::string_view text) {
  Scanner scan(text);
  scan.skip(" \t");
  // The weekday carries nothing the date does not; feeds misspell it or give the wrong one.
  if (base::is_ascii_letter(scan.peek())) {
    scan.word();
    scan.skip(" \t,.");
  }
  auto day = scan.number(2);
  if (!day) return std::nullopt;
  scan.skip(" \t-");
  auto month = month_number(scan.word());
  if (!month) return std::nullopt;
  scan.skip(" \t-,.");
  size_t year_digits = 0;
  auto year = scan.number(4, &year_digits);
  if (!year || year_digits == 1) return std::nullopt;
  if (year_digits == 2) *year += *year < 50 ? 2000 : 1900;
  if (year_digits == 3) *year += 1900;

  int hour = 0;
  int minute = 0;
  int second = 0;
  scan.skip(" \t,");
  if (auto h = scan.number(2)) {
    if (!scan.take(':')) return std::nullopt;
    auto m = scan.number(2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (scan.take(':')) second = scan.number(2).value_or(0);
    if (scan.take('.')) scan.number(9);
  }
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // A leap second is folded into the second before it.
  if (second == 60) second = 59;
  auto offset = zone_offset(scan);
  if (!offset) return std::nullopt;

  std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - int64_t{*offset} * 60;
  return json::UtcTime{.unix_secs = seconds, .nanos = 0};
}

}  // namespace

std::optional<json::UtcTime> parse_feed_date(std::string_view text) {
  text = base::trim_ascii_whitespace(text);
  if (text.empty()) return std::nullopt;
  if (has_w3c_date(text)) return parse_w3c(text);
  return parse_rfc822(text);
}

}  // namespace kivora::rss
