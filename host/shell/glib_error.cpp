/*
 * Turns a GError into an Error, taking the message before the GError that owns it is freed.
 */
#include "host/shell/glib_error.h"

#include <glib.h>

namespace host::shell {

base::Error take_glib_error(GError* error) {
  base::Error taken(error != nullptr && error->message != nullptr ? error->message : "unknown GLib error");
  if (error != nullptr) g_error_free(error);
  return taken;
}

}  // namespace host::shell
