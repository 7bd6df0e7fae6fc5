/*
 * Reads and writes records and enumerations by walking their descriptors, with no knowledge of the
 * C++ types behind them. A record arrives as an untyped pointer, and the function pointers in each
 * field descriptor do the typed work on its members. The readers are templates over the source, so
 * JSON text and value trees go through the same steps and differ only in which field function is
 * called. A failed read returns at once and may leave the record partly filled.
 */
#include "lib/json/record.h"

#include <cassert>

#include <fmt/format.h>

namespace json {
namespace {

// A function pointer cannot point to a template, so a field carries one reader per source type,
// and the choice is made at compile time.
template <Source S>
base::Result<void> read_field(S& source, const FieldDesc& field, void* record) {
  if constexpr (std::is_same_v<S, TextSource>) {
    return field.read_text(source, record);
  } else {
    return field.read_value(source, record);
  }
}

// The field with this key, looked for from the one after the last match on, since documents
// mostly hold their keys in writer order.
int find_field(const RecordDesc& desc, std::string_view key, size_t& hint) {
  size_t count = desc.fields.size();
  for (size_t step = 0; step < count; ++step) {
    // With three fields and a hint of 2 the order is 2, 0, 1. After a match on the last field the
    // hint equals count, and the remainder brings it back to 0. Without fields the loop does not
    // run, so there is no division by zero.
    size_t index = (hint + step) % count;
    if (desc.fields[index].key == key) {
      hint = index + 1;
      return static_cast<int>(index);
    }
  }
  return -1;
}

template <Source S>
base::Result<void> read_object(S& source, const RecordDesc& desc, void* record) {
  TRY(source.begin_object());
  uint64_t seen = 0;  // bit i: the key of field i occurred
  size_t hint = 0;
  std::string_view key;
  while (TRY(source.next_key(key))) {
    int index = find_field(desc, key, hint);
    if (index < 0) {
      TRY(source.skip());
      continue;
    }
    // The index stays below 64 because the builder asserts at most kMaxFields fields.
    uint64_t bit = uint64_t{1} << index;
    if (seen & bit) return source.key_error(fmt::format("duplicate field `{}`", key));
    seen |= bit;
    TRY(read_field(source, desc.fields[static_cast<size_t>(index)], record));
  }
  // Goes in declaration order, so with several required keys missing the error names the first one
  // declared.
  for (size_t i = 0; i < desc.fields.size(); ++i) {
    const FieldDesc& field = desc.fields[i];
    if ((field.flags & required) && !(seen & (uint64_t{1} << i))) {
      return source.error(fmt::format("missing field `{}`", field.key));
    }
  }
  return {};
}

template <Source S>
base::Result<void> read_array(S& source, const RecordDesc& desc, void* record) {
  TRY(source.begin_array());
  size_t count = 0;
  while (TRY(source.next_element())) {
    // Tested after next_element has announced another value and before the field lookup, which
    // would otherwise go past the end.
    if (count == desc.fields.size()) return source.too_many_elements();
    TRY(read_field(source, desc.fields[count], record));
    ++count;
  }
  // Fields from count on got no value. For ["a"] read as a Download count is 1, and the required
  // field at index 1 makes it fail.
  for (size_t i = count; i < desc.fields.size(); ++i) {
    if (desc.fields[i].flags & required) {
      return source.error(fmt::format("invalid length {}, expected struct {} with {} elements", count,
                                      desc.name, desc.fields.size()));
    }
  }
  return {};
}

std::string variant_list(const EnumDesc& desc) {
  const auto& variants = desc.variants;
  // The wording depends on the count: two names are joined by "or", three or more become a list
  // after "one of".
  if (variants.empty()) return "there are no variants";
  if (variants.size() == 1) return fmt::format("`{}`", variants[0].name);
  if (variants.size() == 2) return fmt::format("`{}` or `{}`", variants[0].name, variants[1].name);
  std::string list = "one of ";
  for (size_t i = 0; i < variants.size(); ++i) {
    if (i > 0) list += ", ";
    fmt::format_to(std::back_inserter(list), "`{}`", variants[i].name);
  }
  return list;
}

const EnumDesc::Variant* find_variant(const EnumDesc& desc, std::string_view name) {
  for (const auto& variant : desc.variants) {
    if (variant.name == name) return &variant;
  }
  return nullptr;
}

std::string unknown_variant(const EnumDesc& desc, std::string_view name) {
  return fmt::format("unknown variant `{}`, expected {}", name, variant_list(desc));
}

constexpr std::string_view kSingleKey = "invalid value: map, expected map with a single key";

// The object form: {"variant": null}.
template <Source S>
base::Result<int64_t> read_enum_object(S& source, const EnumDesc& desc) {
  TRY(source.begin_object());
  std::string_view key;
  if (!TRY(source.next_key(key))) return source.error(kSingleKey);
  // Points into the descriptor and not into the key, so it stays valid when next_key overwrites
  // the key below.
  const EnumDesc::Variant* variant = find_variant(desc, key);
  if (!variant) return source.key_error(unknown_variant(desc, key));
  TRY(expect_kind(source, Kind::null, "unit variant"));
  TRY(source.take_null());
  // Any second key fails here, whatever its name.
  if (TRY(source.next_key(key))) return source.key_error(kSingleKey);
  return variant->value;
}

}  // namespace

template <Source S>
base::Result<void> read_record(S& source, const RecordDesc& desc, void* record) {
  Kind kind = TRY(source.peek());
  if (kind == Kind::object) {
    TRY(read_object(source, desc, record));
  } else if (kind == Kind::array) {
    TRY(read_array(source, desc, record));
  } else {
    return invalid_type(source, kind, "struct " + desc.name);
  }
  // Reached only after a successful read, from the object form and the array form alike.
  if (desc.after_read) desc.after_read(record);
  return {};
}

template <Source S>
base::Result<int64_t> read_enum(S& source, const EnumDesc& desc) {
  Kind kind = TRY(source.peek());
  if (kind == Kind::object) return read_enum_object(source, desc);
  if (kind != Kind::string) return invalid_type(source, kind, "enum " + desc.name);
  std::string_view name = TRY(source.take_string());
  const EnumDesc::Variant* variant = find_variant(desc, name);
  if (!variant) return source.error(unknown_variant(desc, name));
  return variant->value;
}

// The template bodies are in this .cpp file, so other files can link only against the
// instantiations listed here; a new source type needs its own pair.
template base::Result<void> read_record(TextSource&, const RecordDesc&, void*);
template base::Result<void> read_record(ValueSource&, const RecordDesc&, void*);
template base::Result<int64_t> read_enum(TextSource&, const EnumDesc&);
template base::Result<int64_t> read_enum(ValueSource&, const EnumDesc&);

void write_record(Writer& writer, const RecordDesc& desc, const void* record) {
  writer.begin_object();
  for (const FieldDesc& field : desc.fields) {
    // A field without an omitted function is always written.
    if (field.omitted && field.omitted(record)) continue;
    writer.key(field.key);
    field.write(writer, record);
  }
  writer.end_object();
}

void write_enum(Writer& writer, const EnumDesc& desc, int64_t value) {
  for (const auto& variant : desc.variants) {
    if (variant.value == value) return writer.string(variant.name);
  }
  // Where asserts are compiled out, such a value is written as null so that the document stays
  // well formed.
  assert(!"a value the enumeration's declaration does not list");
  writer.null();
}

}  // namespace json
