#pragma once

#include "base/redact_url.h"

namespace kivora::net {

using base::redact_url;

}  // namespace kivora::net
