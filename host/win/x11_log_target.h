#pragma once

namespace host::win::detail {

// The X11 back end's files log under one name.
inline constexpr const char* kX11Log = "host::win::x11";

}  // namespace host::win::detail
