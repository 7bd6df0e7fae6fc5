#pragma once

// Reading and writing whole JSON documents. Records and enumerations are declared as
// record.h shows; every type with a codec (codec.h) can be read and written.

#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/json/codec.h"
#include "lib/json/value.h"

namespace json {

// Parses a whole document into a value tree. An object holds a key once, at the place of
// its first occurrence, with the value of its last.
base::Result<JsonValue> json_parse_value(std::string_view bytes);

// Reads a whole document straight into T: exactly one value, then only white space.
template <class T>
base::Result<T> json_read_document(std::string_view bytes) {
  TextSource source(bytes);
  T out{};
  TRY(Codec<T>::read(source, out));
  TRY(source.finish());
  return out;
}

// Reads a value tree into T, taking strings out of the tree.
template <class T>
base::Result<T> json_read_value(JsonValue&& value) {
  ValueSource source(value);
  T out{};
  TRY(Codec<T>::read(source, out));
  return out;
}

template <class T>
std::string json_write_compact(const T& value) {
  Writer writer(Writer::Style::compact);
  Codec<T>::write(writer, value);
  return std::move(writer).take();
}

template <class T>
std::string json_write_pretty(const T& value) {
  Writer writer(Writer::Style::pretty);
  Codec<T>::write(writer, value);
  return std::move(writer).take();
}

}  // namespace json
