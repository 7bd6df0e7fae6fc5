#pragma once

// The codecs: how each C++ type is read from a JSON source and written to a Writer.
//
// A codec is a specialisation of Codec<T> with
//   template <Source S> static base::Result<void> read(S& source, T& out);
//   static void write(Writer& writer, const T& value);
// (or two read overloads, one for TextSource and one for ValueSource). read() fills a
// value-initialised out and either takes exactly one JSON value from the source or fails.
// This header gives the codecs of the field kinds: std::string, bool, uint32_t, uint64_t,
// int32_t, int64_t, double, float, UtcTime, std::optional<T>, std::vector<T>,
// std::unordered_map<std::string, T>, std::array<T, N> (a fixed-length JSON array), mapped
// records and mapped enumerations (record.h).
//
// A custom codec reads through the source protocol (text_source.h) and the helpers below,
// which give the standard error texts, and writes through the Writer:
//
//   template <> struct Codec<Rgb> {           // "#rrggbb" in JSON
//     template <Source S> static base::Result<void> read(S& source, Rgb& out) {
//       std::string text;
//       TRY(read_string(source, text));
//       if (!parse_rgb(text, out)) return source.error("invalid colour");
//       return {};
//     }
//     static void write(Writer& writer, const Rgb& value) { writer.string(format_rgb(value)); }
//   };

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "lib/json/date_time.h"
#include "lib/json/declare.h"
#include "lib/json/desc.h"
#include "lib/json/text_source.h"
#include "lib/json/value_source.h"
#include "lib/json/writer.h"

namespace json {

template <class S>
concept Source = std::same_as<S, TextSource> || std::same_as<S, ValueSource>;

template <class T>
concept MappedRecord = requires {
  { json_record(std::type_identity<T>{}) } -> std::same_as<const RecordDesc&>;
};

template <class T>
concept MappedEnum = std::is_enum_v<T> && requires {
  { json_enum(std::type_identity<T>{}) } -> std::same_as<const EnumDesc&>;
};

// Helpers with the standard error texts, defined once for both sources (codec.cpp).

// Succeeds when a value of this kind comes next; else fails with invalid_type.
template <Source S>
base::Result<void> expect_kind(S& source, Kind kind, std::string_view wanted);

// "invalid type: {found}, expected {wanted}". A scalar is taken first, so that the message
// can name it; an array or object is left where it is.
template <Source S>
base::Error invalid_type(S& source, Kind found, std::string_view wanted);
template <Source S>
base::Result<void> read_string(S& source, std::string& out);
template <Source S>
base::Result<bool> read_bool(S& source);
// An integer from 0 to max; wanted names the kind in errors ("u32").
template <Source S>
base::Result<uint64_t> read_unsigned(S& source, uint64_t max, std::string_view wanted);
template <Source S>
base::Result<int64_t> read_signed(S& source, int64_t min, int64_t max, std::string_view wanted);
// Any number, integers converted.
template <Source S>
base::Result<double> read_double(S& source, std::string_view wanted);
template <Source S>
base::Result<UtcTime> read_time(S& source);
// Takes a null and answers true, or answers false and leaves any other value.
template <Source S>
base::Result<bool> take_null_if_present(S& source);
// begin_array() after checking that an array comes ("a sequence").
template <Source S>
base::Result<void> begin_sequence(S& source);
// begin_object() after checking that an object comes ("a map").
template <Source S>
base::Result<void> begin_map(S& source);
// "invalid length {length}, expected a tuple of size {size}"
template <Source S>
base::Error tuple_too_short(S& source, size_t length, size_t size);
template <Source S>
base::Result<int64_t> read_enum(S& source, const EnumDesc& desc);
template <Source S>
base::Result<void> read_record(S& source, const RecordDesc& desc, void* record);

void write_time(Writer& writer, UtcTime value);
void write_enum(Writer& writer, const EnumDesc& desc, int64_t value);
void write_record(Writer& writer, const RecordDesc& desc, const void* record);

// Reads or writes any type that has a codec.
template <class T, Source S>
base::Result<void> read(S& source, T& out) {
  return Codec<T>::read(source, out);
}

template <class T>
void write(Writer& writer, const T& value) {
  Codec<T>::write(writer, value);
}

template <>
struct Codec<std::string> {
  template <Source S>
  static base::Result<void> read(S& source, std::string& out) {
    return read_string(source, out);
  }
  static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

template <>
struct Codec<bool> {
  template <Source S>
  static base::Result<void> read(S& source, bool& out) {
    out = TRY(read_bool(source));
    return {};
  }
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

// u32, u64, i32 and i64: integer literals in the type's range.
template <class T>
struct IntegerCodec {
  static constexpr std::string_view kName = std::is_unsigned_v<T> ? (sizeof(T) == 4 ? "u32" : "u64")
                                                                  : (sizeof(T) == 4 ? "i32" : "i64");

  template <Source S>
  static base::Result<void> read(S& source, T& out) {
    if constexpr (std::is_unsigned_v<T>) {
      out = static_cast<T>(TRY(read_unsigned(source, std::numeric_limits<T>::max(), kName)));
    } else {
      out = static_cast<T>(
          TRY(read_signed(source, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), kName)));
    }
    return {};
  }
  static void write(Writer& writer, T value) {
    if constexpr (std::is_unsigned_v<T>) {
      writer.u64(value);
    } else {
      writer.i64(value);
    }
  }
};

template <>
struct Codec<uint32_t> : IntegerCodec<uint32_t> {};
template <>
struct Codec<uint64_t> : IntegerCodec<uint64_t> {};
template <>
struct Codec<int32_t> : IntegerCodec<int32_t> {};
template <>
struct Codec<int64_t> : IntegerCodec<int64_t> {};

template <>
struct Codec<double> {
  template <Source S>
  static base::Result<void> read(S& source, double& out) {
    out = TRY(read_double(source, "f64"));
    return {};
  }
  static void write(Writer& writer, double value) { writer.f64(value); }
};

template <>
struct Codec<float> {
  template <Source S>
  static base::Result<void> read(S& source, float& out) {
    out = static_cast<float>(TRY(read_double(source, "f32")));
    return {};
  }
  static void write(Writer& writer, float value) { writer.f32(value); }
};

template <>
struct Codec<UtcTime> {
  template <Source S>
  static base::Result<void> read(S& source, UtcTime& out) {
    out = TRY(read_time(source));
    return {};
  }
  static void write(Writer& writer, UtcTime value) { write_time(writer, value); }
};

// null for absent.
template <class T>
struct Codec<std::optional<T>> {
  template <Source S>
  static base::Result<void> read(S& source, std::optional<T>& out) {
    if (TRY(take_null_if_present(source))) {
      out.reset();
      return {};
    }
    return Codec<T>::read(source, out.emplace());
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  template <Source S>
  static base::Result<void> read(S& source, std::vector<T>& out) {
    TRY(begin_sequence(source));
    out.clear();
    while (TRY(source.next_element())) TRY(Codec<T>::read(source, out.emplace_back()));
    return {};
  }
  static void write(Writer& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const T& element : value) Codec<T>::write(writer, element);
    writer.end_array();
  }
};

// A JSON object; of a repeated key the last value wins. Written in the map's order.
template <class T, class Hash, class Equal, class Allocator>
struct Codec<std::unordered_map<std::string, T, Hash, Equal, Allocator>> {
  using Map = std::unordered_map<std::string, T, Hash, Equal, Allocator>;

  template <Source S>
  static base::Result<void> read(S& source, Map& out) {
    TRY(begin_map(source));
    out.clear();
    std::string_view key_view;
    while (TRY(source.next_key(key_view))) {
      std::string key(key_view);
      T value{};
      TRY(Codec<T>::read(source, value));
      out.insert_or_assign(std::move(key), std::move(value));
    }
    return {};
  }
  static void write(Writer& writer, const Map& value) {
    writer.begin_object();
    for (const auto& [key, element] : value) {
      writer.key(key);
      Codec<T>::write(writer, element);
    }
    writer.end_object();
  }
};

// A JSON array of exactly N values.
template <class T, size_t N>
struct Codec<std::array<T, N>> {
  template <Source S>
  static base::Result<void> read(S& source, std::array<T, N>& out) {
    TRY(begin_sequence(source));
    size_t count = 0;
    while (TRY(source.next_element())) {
      if (count == N) return source.too_many_elements();
      TRY(Codec<T>::read(source, out[count++]));
    }
    if (count < N) return tuple_too_short(source, count, N);
    return {};
  }
  static void write(Writer& writer, const std::array<T, N>& value) {
    writer.begin_array();
    for (const T& element : value) Codec<T>::write(writer, element);
    writer.end_array();
  }
};

template <MappedRecord T>
struct Codec<T> {
  template <Source S>
  static base::Result<void> read(S& source, T& out) {
    return read_record(source, json_record(std::type_identity<T>{}), &out);
  }
  static void write(Writer& writer, const T& value) {
    write_record(writer, json_record(std::type_identity<T>{}), &value);
  }
};

template <MappedEnum T>
struct Codec<T> {
  template <Source S>
  static base::Result<void> read(S& source, T& out) {
    out = static_cast<T>(TRY(read_enum(source, json_enum(std::type_identity<T>{}))));
    return {};
  }
  static void write(Writer& writer, T value) {
    write_enum(writer, json_enum(std::type_identity<T>{}), static_cast<int64_t>(value));
  }
};

}  // namespace json
