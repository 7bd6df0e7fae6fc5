#include "src/service/net/errors.h"

#include "src/service/net/status_text.h"

namespace kivora::net {

base::Error not_found_error() { return base::Error::with_kind(NotFound{}, "not found"); }

base::Error locked_error() { return base::Error::with_kind(Locked{}, "members only"); }

base::Error busy_error(uint16_t status, std::optional<uint64_t> after) {
  return base::Error::with_kind(Busy{status, after}, "HTTP " + status_text(status));
}

base::Error permanent_error(std::string text) {
  return base::Error::with_kind(Permanent{}, std::move(text));
}

base::Error deadline_error(std::string text) {
  return base::Error::with_kind(DeadlinePassed{}, std::move(text));
}

base::Error status_error(uint16_t status) { return base::Error("HTTP " + status_text(status)); }

}  // namespace kivora::net
