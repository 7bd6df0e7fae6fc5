#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "base/fx_hash.h"
#include "base/panic.h"

namespace brix {

// An immutable UTF-8 string that is cheap to copy, in a 24-byte record: texts of up to 23
// bytes live inline, static texts are referenced, longer texts share one allocation whose
// count copies raise atomically.
class SharedString {
 public:
  enum class Form : uint8_t { Inline, Static, Heap };
  static constexpr size_t kInlineCapacity = 23;

  SharedString() noexcept { bytes_[kTagByte] = 0; }
  explicit SharedString(std::string_view text);
  SharedString(const std::string& text) : SharedString(std::string_view(text)) {}
  SharedString(const char* text) : SharedString(std::string_view(text)) {}
  SharedString(const SharedString& other) noexcept;
  SharedString(SharedString&& other) noexcept;
  SharedString& operator=(const SharedString& other) noexcept;
  SharedString& operator=(SharedString&& other) noexcept;
  ~SharedString() { release(); }

  // References text that lives as long as the program (a literal); nothing is copied.
  static SharedString from_static(std::string_view text);

  // Inline: every text cache key reads it on each lookup.
  std::string_view view() const {
    uint8_t t = tag();
    if (t <= kInlineCapacity) return {bytes_, t};
    Outline text = outline();
    return {text.data, text.size};
  }
  operator std::string_view() const { return view(); }
  bool empty() const { return view().empty(); }

  Form form() const;
  // How many records share a heap text; 0 for the other forms.
  uint32_t share_count() const;

  friend bool operator==(const SharedString& a, const SharedString& b);
  template <class Text>
  requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_same_v<Text, SharedString>) friend bool
  operator==(const SharedString& a, const Text& b) {
    return a.view() == std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) {
    return a.view() <=> b.view();
  }

 private:
  friend class OptionalSharedString;

  // The last byte is the tag: an inline text's length, or one of these.
  static constexpr size_t kTagByte = 23;
  static constexpr uint8_t kStaticTag = 0x40;
  static constexpr uint8_t kHeapTag = 0x41;
  static constexpr uint8_t kAbsentTag = 0x42;

  struct Outline {
    const char* data;
    size_t size;
  };

  uint8_t tag() const { return static_cast<uint8_t>(bytes_[kTagByte]); }
  Outline outline() const {
    Outline outline;
    std::memcpy(&outline, bytes_, sizeof outline);
    return outline;
  }
  void set_outline(const char* data, size_t size, uint8_t tag);
  void retain() const;
  void release() noexcept;

  alignas(8) char bytes_[24];
};

static_assert(sizeof(SharedString) == 24);

// An optional SharedString kept in the same 24 bytes: the absent state is a tag of its own.
class OptionalSharedString {
 public:
  OptionalSharedString() noexcept { value_.bytes_[SharedString::kTagByte] = SharedString::kAbsentTag; }
  OptionalSharedString(std::nullopt_t) noexcept : OptionalSharedString() {}
  OptionalSharedString(SharedString value) noexcept : value_(std::move(value)) {}

  bool has_value() const { return value_.tag() != SharedString::kAbsentTag; }
  explicit operator bool() const { return has_value(); }
  const SharedString& operator*() const {
    if (!has_value()) base::fatal("read an absent shared string");
    return value_;
  }
  const SharedString* operator->() const { return &**this; }

  void reset() noexcept { *this = OptionalSharedString(); }
  // Converts the owned text and stores it, releasing the text the field held before.
  void set(std::string text) { value_ = SharedString(text); }

  friend bool operator==(const OptionalSharedString& a, const OptionalSharedString& b) {
    if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
    return a.value_ == b.value_;
  }

 private:
  SharedString value_;
};

static_assert(sizeof(OptionalSharedString) == 24);

// Formats any value that fmt can display into a SharedString. A formatter that fails is a
// broken contract.
template <class T>
SharedString to_shared_string(const T& value) {
  std::string text;
  try {
    text = fmt::format("{}", value);
  } catch (const fmt::format_error&) {
    base::fatal("a Display implementation returned an error unexpectedly");
  }
  return SharedString(text);
}

}  // namespace brix

// Hashes the text like a std::string key, whatever form holds it.
template <>
struct base::FxHash<brix::SharedString> {
  size_t operator()(const brix::SharedString& text) const { return FxHash<std::string>()(text.view()); }
};

template <>
struct fmt::formatter<brix::SharedString> : fmt::formatter<std::string_view> {
  auto format(const brix::SharedString& text, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(text.view(), ctx);
  }
};
