#pragma once

// The formatting library, with its format-string engine taken from the shared library.
#include <fmt/format.h>

// Formatting into a buffer (fmt::format_to, which the formatters of the project's types call)
// runs fmt's format-string engine, a template that every file compiled a copy of for itself:
// 0.3 s of a file on the geometry types and 0.8 s of one on the App and the window, optimised.
// The shared fmt 9 library holds that template's one instance for char, so files call it there.
// A header-only fmt has no library to hold it, and clang spells the instance's name unlike the
// g++ that built the library, so those builds compile their own as before.
#if FMT_VERSION >= 90000 && FMT_VERSION < 100000 && !defined(FMT_HEADER_ONLY) && defined(__GNUC__) && \
    !defined(__clang__)
FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to<char>(buffer<char>& buf, basic_string_view<char> fmt,
                                              basic_format_args<buffer_context<type_identity_t<char>>> args,
                                              locale_ref loc);
}  // namespace detail
FMT_END_NAMESPACE
#endif
