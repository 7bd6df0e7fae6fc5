#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "lib/json/declare.h"

namespace json {

// How one key of a record is read and written beyond what its C++ type says.
enum FieldFlags : uint8_t {
  // The key has no default: a read without it fails with "missing field `key`".
  required = 1 << 0,
  // A null reads as the member's empty value (for text: the empty text).
  null_as_empty = 1 << 1,
  // An optional whose present value is empty (text, list, map) reads as absent.
  empty_as_absent = 1 << 2,
  // The writer leaves the key out while the optional value is absent.
  omit_if_absent = 1 << 3,
  // The writer leaves the key out while the value is absent or empty (text, list, map).
  omit_if_empty = 1 << 4,
  // An unsigned 64-bit count, which error texts name "usize" instead of "u64"
  // (size_t and uint64_t are the same type here, so the type cannot tell them apart).
  usize = 1 << 5,
};

constexpr FieldFlags operator|(FieldFlags a, FieldFlags b) {
  return static_cast<FieldFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

// One key of a record, with its member reached through type-erased functions, so that the
// record reader and writer are ordinary functions (record.cpp). Built by RecordBuilder.
struct FieldDesc {
  std::string key;
  FieldFlags flags{};
  base::Result<void> (*read_text)(TextSource&, void* record) = nullptr;
  base::Result<void> (*read_value)(ValueSource&, void* record) = nullptr;
  void (*write)(Writer&, const void* record) = nullptr;
  // Whether the writer leaves the key out; null when it never does.
  bool (*omitted)(const void* record) = nullptr;
};

// A record: its name in error texts ("struct {name}") and its keys in writer order, which is
// also the order of the array form.
struct RecordDesc {
  std::string name;
  std::vector<FieldDesc> fields;
  void (*after_read)(void* record) = nullptr;
};

// An enumeration: its name in error texts ("enum {name}") and its variants' texts in order.
struct EnumDesc {
  struct Variant {
    int64_t value;
    std::string name;
  };

  std::string name;
  std::vector<Variant> variants;
};

}  // namespace json
