#!/usr/bin/env bash
# Installs what is needed, builds the client and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
if [ ! -x build/release/src/kivora ]; then
  echo "The client program is not built yet: this tree holds its libraries only."
  echo "Their tests run with scripts/test.sh."
  exit 0
fi
exec build/release/src/kivora "$@"
