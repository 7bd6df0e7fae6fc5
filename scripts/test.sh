#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the end-to-end tests again against the optimised program as
# users run it. The optimised build makes only the program and what its end-to-end tests need:
# the unit tests run once, with the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
jobs="$(nproc)"

configure() {  # configure <dir> <cmake args...>
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

configure build/asan -DCMAKE_BUILD_TYPE=Debug -DKIVORA_SANITIZE=ON
cmake --build build/asan -j "$jobs"
# Stack frames kept past their return, so a pointer into a finished call's locals is caught too.
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/test-env.sh ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

# The program as scripts/run.sh builds it, without its line tables: debug information never
# changes the code the compiler makes, and nothing here reads it.
configure build/e2e -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVORA_DEBUG_INFO=-g0
cmake --build build/e2e -j "$jobs" --target kivora_e2e_tests
# In a fresh order each run, so no test leans on what an earlier one left behind.
scripts/test-env.sh ctest --test-dir build/e2e/tests/e2e -j "$jobs" --schedule-random --output-on-failure \
  --timeout 300
echo "all tests passed"
