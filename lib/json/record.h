#pragma once

// Declaring how a record and an enumeration map to JSON.
//
// A record is a plain struct whose default member initialisers are the defaults of its keys.
// Its header declares the mapping (declare.h); one .cpp file defines it with the builder
// below, listing the keys in writer order, which is also the order of the array form:
//
//   // cached_file.h
//   struct CachedFile {
//     std::string file;
//     json::UtcTime downloaded_at;
//     std::optional<std::string> note;                 // absent by default
//     uint64_t size = 0;
//     Format format = Format::image;
//   };
//   const json::RecordDesc& json_record(std::type_identity<CachedFile>);
//   const json::EnumDesc& json_enum(std::type_identity<Format>);
//
//   // cached_file.cpp
//   #include "lib/json/record.h"
//   const json::RecordDesc& json_record(std::type_identity<CachedFile>) {
//     static const json::RecordDesc desc = json::record<CachedFile>("CachedFile")
//         .field<&CachedFile::file, json::required>("file")
//         .field<&CachedFile::downloaded_at, json::required>("downloaded_at")
//         .field<&CachedFile::note, json::empty_as_absent | json::omit_if_absent>("note")
//         .field<&CachedFile::size, json::usize>("size")
//         .field<&CachedFile::format>("format")
//         .after_read<&tidy_cached_file>();      // optional: void tidy_cached_file(CachedFile&)
//     return desc;
//   }
//
//   // an enumeration, with its variants' texts
//   const json::EnumDesc& json_enum(std::type_identity<Format>) {
//     static const json::EnumDesc desc = json::enumeration<Format>(
//         "Format", {{Format::image, "image"}, {Format::video, "video"}});
//     return desc;
//   }
//
// The kind of each key follows from its member's type (codec.h lists them); the flags
// (desc.h) add what the type cannot say, and a flag that does not fit the type does not
// compile. Reading, from JSON text or from a value tree alike:
//   - an object: keys compared byte for byte; unknown keys skipped; a key twice fails with
//     "duplicate field `k`" (text only: a tree holds each key once); keys that did not occur
//     keep their defaults, except required ones ("missing field `k`");
//   - an array: the values of the keys in order; missing trailing values keep their defaults
//     unless required ("invalid length n, expected struct CachedFile with 5 elements"); one
//     value too many fails ("trailing characters" in text, "invalid length n, expected fewer
//     elements in array" in a tree);
//   - anything else: "invalid type: {found}, expected struct CachedFile".
// Then the after-read step runs. Writing gives an object with the keys in order, absent
// optionals as null unless a flag leaves them out.
//
// An enumeration reads from its variant's text, or from an object whose one key is that text
// and whose value is null; an unknown text fails with "unknown variant `x`, expected one of
// `a`, `b`, `c`" ("expected `a` or `b`" with two variants). It is written as its text.
//
// Whole documents are read and written with json.h: json_read_document<CachedFile>(bytes),
// json_read_value<CachedFile>(std::move(tree)), json_write_compact(file) and
// json_write_pretty(file). A type that needs its own form specialises Codec (codec.h).

#include <cassert>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib/json/codec.h"

namespace json {

namespace detail {

template <class T>
struct MemberOf;

template <class R, class M>
struct MemberOf<M R::*> {
  using Record = R;
  using Type = M;
};

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class M>
inline constexpr bool can_be_empty = requires(const M& value) { value.empty(); };
template <class T>
inline constexpr bool can_be_empty<std::optional<T>> = can_be_empty<T>;

template <class M>
bool is_empty_value(const M& value) {
  if constexpr (is_optional<M>) {
    return !value || is_empty_value(*value);
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    return false;
  }
}

template <class M>
inline constexpr bool is_unsigned_64 = std::is_same_v<M, uint64_t> || std::is_same_v<M, std::optional<uint64_t>>;

// Reads a uint64_t, or an optional one, naming it "usize" in errors.
template <class M>
struct UsizeCodec {
  template <Source S>
  static base::Result<void> read(S& source, M& out) {
    if constexpr (is_optional<M>) {
      if (TRY(take_null_if_present(source))) return {};
      return UsizeCodec<uint64_t>::read(source, out.emplace());
    } else {
      out = TRY(read_unsigned(source, UINT64_MAX, "usize"));
      return {};
    }
  }
};

}  // namespace detail

template <class R>
class RecordBuilder {
 public:
  // The reader keeps the keys it has seen in one 64-bit mask.
  static constexpr size_t kMaxFields = 64;

  explicit RecordBuilder(std::string_view name) { desc_.name = name; }

  template <auto Member, FieldFlags Flags = FieldFlags{}>
  RecordBuilder&& field(std::string_view key) && {
    using Traits = detail::MemberOf<decltype(Member)>;
    using M = typename Traits::Type;
    static_assert(std::is_same_v<typename Traits::Record, R>, "the member belongs to another type");
    static_assert(!(Flags & empty_as_absent) || (detail::is_optional<M> && detail::can_be_empty<M>),
                  "empty_as_absent needs an optional text, list or map");
    static_assert(!(Flags & omit_if_absent) || detail::is_optional<M>, "omit_if_absent needs an optional");
    static_assert(!(Flags & omit_if_empty) || detail::can_be_empty<M>, "omit_if_empty needs a text, list or map");
    static_assert(!(Flags & usize) || detail::is_unsigned_64<M>, "usize needs a uint64_t");

    FieldDesc field;
    field.key = key;
    field.flags = Flags;
    field.read_text = &read_member<Member, Flags, TextSource>;
    field.read_value = &read_member<Member, Flags, ValueSource>;
    field.write = [](Writer& writer, const void* record) {
      Codec<M>::write(writer, static_cast<const R*>(record)->*Member);
    };
    if constexpr ((Flags & omit_if_empty) != 0) {
      field.omitted = [](const void* record) { return detail::is_empty_value(static_cast<const R*>(record)->*Member); };
    } else if constexpr ((Flags & omit_if_absent) != 0) {
      field.omitted = [](const void* record) { return !(static_cast<const R*>(record)->*Member).has_value(); };
    }
    assert(desc_.fields.size() < kMaxFields);
    desc_.fields.push_back(std::move(field));
    return std::move(*this);
  }

  template <void (*Step)(R&)>
  RecordBuilder&& after_read() && {
    desc_.after_read = [](void* record) { Step(*static_cast<R*>(record)); };
    return std::move(*this);
  }

  operator RecordDesc() && { return std::move(desc_); }

 private:
  template <auto Member, FieldFlags Flags, class S>
  static base::Result<void> read_member(S& source, void* record) {
    using M = typename detail::MemberOf<decltype(Member)>::Type;
    M& member = static_cast<R*>(record)->*Member;
    if constexpr ((Flags & null_as_empty) != 0) {
      if (TRY(take_null_if_present(source))) {
        member = M{};
        return {};
      }
    }
    if constexpr ((Flags & usize) != 0) {
      TRY(detail::UsizeCodec<M>::read(source, member));
    } else {
      TRY(Codec<M>::read(source, member));
    }
    if constexpr ((Flags & empty_as_absent) != 0) {
      if (member && member->empty()) member.reset();
    }
    return {};
  }

  RecordDesc desc_;
};

template <class R>
RecordBuilder<R> record(std::string_view name) {
  return RecordBuilder<R>(name);
}

template <class E>
  requires std::is_enum_v<E>
EnumDesc enumeration(std::string_view name, std::initializer_list<std::pair<E, std::string_view>> variants) {
  EnumDesc desc;
  desc.name = name;
  for (const auto& [value, text] : variants) {
    desc.variants.push_back(EnumDesc::Variant{static_cast<int64_t>(value), std::string(text)});
  }
  return desc;
}

}  // namespace json
