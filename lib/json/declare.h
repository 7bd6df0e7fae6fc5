#pragma once

// What a header needs in order to declare that its types have a JSON mapping, without the
// mapping machinery itself (that is record.h, included by the .cpp that defines the mapping).
//
//   struct CachedFile { ... };
//   const json::RecordDesc& json_record(std::type_identity<CachedFile>);
//
//   enum class Strategy : uint8_t { least_shown, sequential, random };
//   const json::EnumDesc& json_enum(std::type_identity<Strategy>);
//
// Both functions are found by argument-dependent lookup, so declare them in the namespace of
// the type. A type that needs its own reading or writing specialises Codec (see codec.h).

#include <type_traits>

#include "base/result.h"

namespace json {

class TextSource;
class ValueSource;
class Writer;
struct RecordDesc;
struct EnumDesc;

template <class T>
struct Codec;

}  // namespace json
