#include "lib/json/codec.h"

#include <fmt/format.h>

#include "lib/json/float_text.h"

namespace json {
namespace {

std::string describe(const Number& number) {
  switch (number.form) {
    case Number::Form::u64: return fmt::format("integer `{}`", number.u);
    case Number::Form::i64: return fmt::format("integer `{}`", number.i);
    case Number::Form::f64: break;
  }
  std::string text = "floating point `";
  append_double(text, number.f);
  text.push_back('`');
  return text;
}

}  // namespace

template <Source S>
base::Error invalid_type(S& source, Kind found, std::string_view wanted) {
  std::string what;
  switch (found) {
    case Kind::null: {
      if (auto taken = source.take_null(); !taken) return std::move(taken).error();
      what = "null";
      break;
    }
    case Kind::boolean: {
      auto value = source.take_bool();
      if (!value) return std::move(value).error();
      what = fmt::format("boolean `{}`", *value);
      break;
    }
    case Kind::number: {
      auto value = source.take_number();
      if (!value) return std::move(value).error();
      what = describe(*value);
      break;
    }
    case Kind::string: {
      auto value = source.take_string();
      if (!value) return std::move(value).error();
      what = fmt::format("string \"{}\"", *value);
      break;
    }
    case Kind::array: return source.error_at_next(fmt::format("invalid type: sequence, expected {}", wanted));
    case Kind::object: return source.error_at_next(fmt::format("invalid type: map, expected {}", wanted));
  }
  return source.error(fmt::format("invalid type: {}, expected {}", what, wanted));
}

template <Source S>
base::Result<void> expect_kind(S& source, Kind kind, std::string_view wanted) {
  Kind found = TRY(source.peek());
  if (found != kind) return invalid_type(source, found, wanted);
  return {};
}

template <Source S>
base::Result<void> read_string(S& source, std::string& out) {
  TRY(expect_kind(source, Kind::string, "a string"));
  return source.take_string(out);
}

template <Source S>
base::Result<bool> read_bool(S& source) {
  TRY(expect_kind(source, Kind::boolean, "a boolean"));
  return source.take_bool();
}

template <Source S>
base::Result<uint64_t> read_unsigned(S& source, uint64_t max, std::string_view wanted) {
  TRY(expect_kind(source, Kind::number, wanted));
  Number number = TRY(source.take_number());
  if (number.form == Number::Form::f64) {
    return source.error(fmt::format("invalid type: {}, expected {}", describe(number), wanted));
  }
  if (number.form == Number::Form::i64 || number.u > max) {
    return source.error(fmt::format("invalid value: {}, expected {}", describe(number), wanted));
  }
  return number.u;
}

template <Source S>
base::Result<int64_t> read_signed(S& source, int64_t min, int64_t max, std::string_view wanted) {
  TRY(expect_kind(source, Kind::number, wanted));
  Number number = TRY(source.take_number());
  switch (number.form) {
    case Number::Form::u64:
      if (number.u <= static_cast<uint64_t>(max)) return static_cast<int64_t>(number.u);
      break;
    case Number::Form::i64:
      if (number.i >= min) return number.i;
      break;
    case Number::Form::f64:
      return source.error(fmt::format("invalid type: {}, expected {}", describe(number), wanted));
  }
  return source.error(fmt::format("invalid value: {}, expected {}", describe(number), wanted));
}

template <Source S>
base::Result<double> read_double(S& source, std::string_view wanted) {
  TRY(expect_kind(source, Kind::number, wanted));
  Number number = TRY(source.take_number());
  return number.to_double();
}

template <Source S>
base::Result<UtcTime> read_time(S& source) {
  TRY(expect_kind(source, Kind::string, "an RFC 3339 formatted date and time string"));
  std::string_view text = TRY(source.take_string());
  auto time = parse_rfc3339(text);
  if (!time) return source.error(time.error().outermost());
  return *time;
}

template <Source S>
base::Result<bool> take_null_if_present(S& source) {
  if (TRY(source.peek()) != Kind::null) return false;
  TRY(source.take_null());
  return true;
}

template <Source S>
base::Result<void> begin_sequence(S& source) {
  TRY(expect_kind(source, Kind::array, "a sequence"));
  return source.begin_array();
}

template <Source S>
base::Result<void> begin_map(S& source) {
  TRY(expect_kind(source, Kind::object, "a map"));
  return source.begin_object();
}

template <Source S>
base::Error tuple_too_short(S& source, size_t length, size_t size) {
  return source.error(fmt::format("invalid length {}, expected a tuple of size {}", length, size));
}

void write_time(Writer& writer, UtcTime value) {
  std::string text;
  append_rfc3339(text, value);
  writer.string(text);
}

#define KIVORA_JSON_INSTANTIATE(S)                                                            \
  template base::Error invalid_type(S&, Kind, std::string_view);                              \
  template base::Result<void> expect_kind(S&, Kind, std::string_view);                        \
  template base::Result<void> read_string(S&, std::string&);                                  \
  template base::Result<bool> read_bool(S&);                                                  \
  template base::Result<uint64_t> read_unsigned(S&, uint64_t, std::string_view);              \
  template base::Result<int64_t> read_signed(S&, int64_t, int64_t, std::string_view);        \
  template base::Result<double> read_double(S&, std::string_view);                            \
  template base::Result<UtcTime> read_time(S&);                                               \
  template base::Result<bool> take_null_if_present(S&);                                       \
  template base::Result<void> begin_sequence(S&);                                             \
  template base::Result<void> begin_map(S&);                                                  \
  template base::Error tuple_too_short(S&, size_t, size_t);

KIVORA_JSON_INSTANTIATE(TextSource)
KIVORA_JSON_INSTANTIATE(ValueSource)

#undef KIVORA_JSON_INSTANTIATE

}  // namespace json
