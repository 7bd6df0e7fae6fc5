#pragma once

#include "base/testing/eventually.h"

namespace host::shell::testing {

using base::testing::eventually;

}  // namespace host::shell::testing
