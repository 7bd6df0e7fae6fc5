#include "host/gpu/status.h"

#include <fmt/format.h>

namespace host::gpu {

std::string status_text(Status status) {
  switch (status) {
    case Status::ok: return "The operation completed successfully.";
    case Status::fail: return "Unspecified error";
    case Status::pointer: return "Invalid pointer";
    case Status::invalid_arg: return "The parameter is incorrect.";
    case Status::out_of_memory: return "Not enough memory resources are available to complete this operation.";
    case Status::invalid_call:
      return "The application made a call that is invalid. Either the parameters of the call or the state "
             "of some object was incorrect.";
    case Status::not_found: return "The object was not found.";
    case Status::unsupported: return "The requested functionality is not supported by the device or the driver.";
    case Status::device_removed:
      return "The GPU device instance has been suspended. Use GetDeviceRemovedReason to determine the "
             "appropriate action.";
    case Status::device_hung:
      return "The GPU will not respond to more commands, most likely because of an invalid command passed "
             "by the calling application.";
    case Status::device_reset:
      return "The GPU will not respond to more commands, most likely because some other application "
             "submitted invalid commands.";
  }
  return fmt::format("Unknown error 0x{:08X}", static_cast<uint32_t>(status));
}

base::Error status_error(Status status) {
  return base::Error::with_kind(
      status, fmt::format("{} (0x{:08X})", status_text(status), static_cast<uint32_t>(status)));
}

}  // namespace host::gpu
