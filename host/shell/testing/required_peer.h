#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace host::shell::testing {

// scripts/test-env.sh marks the environment it provides (X server, session bus, keyring).
inline bool in_test_environment() { return std::getenv("KIVORA_IN_TEST_ENV") != nullptr; }

}  // namespace host::shell::testing

// Ends the current test (or SetUp) when a peer it talks to (`what`: "Xvfb", "the session bus")
// is missing: a failure inside scripts/test-env.sh, where the peer must be there and a skip
// would pass unnoticed, a skip anywhere else.
#define KIVORA_REQUIRE_PEER(present, what)                                                \
  if (present) {                                                                          \
  } else if (::host::shell::testing::in_test_environment())                               \
    GTEST_FAIL() << what << " is missing inside scripts/test-env.sh";                     \
  else                                                                                    \
    GTEST_SKIP() << what << " is not available; run under scripts/test-env.sh"
