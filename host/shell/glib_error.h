#pragma once

#include "base/error.h"

typedef struct _GError GError;

namespace host::shell {

// The error GLib reported (or none), as an Error; frees it.
base::Error take_glib_error(GError* error);

}  // namespace host::shell
