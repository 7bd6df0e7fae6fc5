#!/usr/bin/env bash
# Lays out an installation of kivora that its update framework recognises:
#
#   <folder>/kivora-install.json   {"version":"<version>"}
#   <folder>/app/kivora            the program's first stage
#   <folder>/app/kivora-program.so the program proper, which the first stage loads
#   <folder>/updates/              where verified updates wait to replace app/
#
# Usage: scripts/install.sh <folder> [<built program>]
#   The program defaults to build/src/kivora in the repository; the version to the project's
#   in CMakeLists.txt, or $KIVORA_VERSION when set.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <installation folder> [<built program>]" >&2
  exit 2
fi
root="$1"
repo="$(cd "$(dirname "$0")/.." && pwd)"
program="${2:-$repo/build/src/kivora}"
project_version="$(sed -n 's/^project(kivora VERSION \([^ )]*\).*/\1/p' "$repo/CMakeLists.txt")"
version="${KIVORA_VERSION:-$project_version}"

library="$(dirname "$program")/kivora-program.so"
if [ ! -x "$program" ] || [ ! -f "$library" ]; then
  echo "no built program at $program (with kivora-program.so beside it)" >&2
  exit 1
fi
if ! [[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]]; then
  echo "not a version: $version" >&2
  exit 1
fi

mkdir -p "$root/app" "$root/updates"
# Each file goes in whole: a temporary copy beside it, then a rename over the old one.
install -m 0755 "$library" "$root/app/.kivora-program.so.tmp"
mv -f "$root/app/.kivora-program.so.tmp" "$root/app/kivora-program.so"
install -m 0755 "$program" "$root/app/.kivora.tmp"
mv -f "$root/app/.kivora.tmp" "$root/app/kivora"
printf '{"version":"%s"}' "$version" > "$root/.kivora-install.json.tmp"
mv -f "$root/.kivora-install.json.tmp" "$root/kivora-install.json"
echo "installed kivora $version in $root"
