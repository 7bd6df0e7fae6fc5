#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "host/gpu/status.h"

namespace brix_windows {

// The object a create call made: a failing status becomes its error, and a success that
// brought no object becomes "the device returned no {what}".
template <class T>
base::Result<std::shared_ptr<T>> made(host::gpu::Created<T> created, const char* what) {
  if (!host::gpu::succeeded(created.status)) return host::gpu::status_error(created.status);
  if (!created.object) return base::Error(std::string("the device returned no ") + what);
  return std::move(created.object);
}

}  // namespace brix_windows
