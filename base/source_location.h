#pragma once

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

namespace base {

// Where a call was written, taken as a default argument at the call. It stands in for
// std::source_location, which needs a compiler builtin that clang 14 lacks.
class SourceLocation {
 public:
#if defined(__clang__)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          uint_least32_t line = __builtin_LINE(),
                                          uint_least32_t column = __builtin_COLUMN()) noexcept {
    return SourceLocation(file, function, line, column);
  }
#else
  // g++ has no column builtin, but its std::source_location works.
  static constexpr SourceLocation current(std::source_location at = std::source_location::current()) noexcept {
    return SourceLocation(at.file_name(), at.function_name(), at.line(), at.column());
  }
#endif

  constexpr SourceLocation() noexcept = default;

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  constexpr SourceLocation(const char* file, const char* function, uint_least32_t line, uint_least32_t column) noexcept
      : file_(file), function_(function), line_(line), column_(column) {}

  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace base
