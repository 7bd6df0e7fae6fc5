#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in an optimised build, and the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
jobs="$(nproc)"

build() {  # build <dir> <cmake args...>
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
scripts/test-env.sh ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 300

build build/asan -DCMAKE_BUILD_TYPE=Debug -DKIVORA_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/test-env.sh ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600
echo "all tests passed"
