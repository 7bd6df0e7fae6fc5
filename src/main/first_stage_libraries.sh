#!/usr/bin/env bash
# Fails when the program's first stage needs a library beyond the C library (and the
# sanitizers' run times in a sanitized build): each one more is loaded before its main.
set -euo pipefail
needed="$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
extra="$(grep -v -E '^(libc|libasan|libubsan|ld-linux-x86-64)\.so' <<<"$needed" || true)"
if [ -n "$extra" ]; then
  echo "the first stage needs more than the C library: $extra"
  exit 1
fi
