#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/error.h"

// Status codes of the graphics device, numbered as the platform's result codes so that logs
// and error texts read the same as on any other system.
namespace host::gpu {

enum class Status : uint32_t {
  ok = 0,
  fail = 0x80004005,
  pointer = 0x80004003,
  invalid_arg = 0x80070057,
  out_of_memory = 0x8007000E,
  invalid_call = 0x887A0001,
  not_found = 0x887A0002,
  unsupported = 0x887A0004,
  device_removed = 0x887A0005,
  device_hung = 0x887A0006,
  device_reset = 0x887A0007,
};

constexpr bool succeeded(Status status) { return static_cast<int32_t>(status) >= 0; }

// The system's text for a status code ("Unknown error 0x...." for a code it does not know).
std::string status_text(Status status);

// An Error that reads "<text> (0x<code>)" and carries the Status as its kind.
base::Error status_error(Status status);

// What a create call returns: a failure status, or success with an object, which a faulty
// device may leave empty. Callers check both.
template <class T>
struct Created {
  Status status = Status::fail;
  std::shared_ptr<T> object;
};

}  // namespace host::gpu
