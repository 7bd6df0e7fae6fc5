#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "base/fx_hash.h"

namespace brix {

// An immutable UTF-8 string that is cheap to copy: short texts live inline, static texts
// are referenced, longer texts share one counted allocation.
class SharedString {
 public:
  SharedString() : text_(std::in_place_type<Inline>) {}
  explicit SharedString(std::string_view text);
  SharedString(const std::string& text) : SharedString(std::string_view(text)) {}
  SharedString(const char* text) : SharedString(std::string_view(text)) {}

  // References text that lives as long as the program (a literal); nothing is copied.
  static SharedString from_static(std::string_view text);

  std::string_view view() const;
  operator std::string_view() const { return view(); }

  friend bool operator==(const SharedString& a, const SharedString& b);
  template <class Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_same_v<Text, SharedString>)
  friend bool operator==(const SharedString& a, const Text& b) {
    return a.view() == std::string_view(b);
  }

 private:
  static constexpr size_t kInlineCapacity = 23;
  struct Inline {
    std::array<char, kInlineCapacity> bytes;
    uint8_t size;
  };
  struct Static {
    const char* data;
    size_t size;
  };
  struct Heap {
    std::shared_ptr<const char[]> data;
    size_t size;
  };

  std::variant<Inline, Static, Heap> text_;
};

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
