#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the end-to-end tests again against the optimised program as
# users run it. The optimised build makes only the program, what its end-to-end tests need and
# the benchmarks: the unit tests run once, with the sanitizers. At the end it prints the CPU
# time each phase took and the slowest tests, so a run that grows slower shows where.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
jobs="$(nproc)"

# CI sets KIVORA_WERROR=ON, so that a change bringing a warning does not land; on a user's
# machine a newer compiler's new warnings do not stop the tests.
configure() {  # configure <dir> <cmake args...>
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DKIVORA_WERROR="${KIVORA_WERROR:-OFF}" "$@" >/dev/null
}

# User+system clock ticks of every process this script has waited for, its builds' and tests'
# own children included; 0 without /proc, so the figures never stop a run.
children_ticks() {
  local stat fields
  { read -r stat </proc/$$/stat; } 2>/dev/null || { echo 0; return; }
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[13] + fields[14]))
}
phases=()
phase_start="$(children_ticks)"
phase_done() {  # phase_done <name>
  local now; now="$(children_ticks)"
  phases+=("$1=$((now - phase_start))")
  phase_start="$now"
}

configure build/asan -DCMAKE_BUILD_TYPE=Debug -DKIVORA_SANITIZE=ON
cmake --build build/asan -j "$jobs"
phase_done "sanitizer build"
# Stack frames kept past their return, so a pointer into a finished call's locals is caught too.
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/test-env.sh ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600
phase_done "sanitizer tests"

# The program as scripts/run.sh builds it, without its line tables: debug information never
# changes the code the compiler makes, and nothing here reads it. The benchmarks are built here
# too, optimised as they are measured, and not run: nothing else builds them, and on the
# libraries this build makes anyway they cost about 6 CPU-minutes.
configure build/e2e -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVORA_DEBUG_INFO=-g0 -DKIVORA_BENCH=ON
cmake --build build/e2e -j "$jobs" --target kivora_e2e_tests kivora_benchmarks
phase_done "optimised build"
# In a fresh order each run, so no test leans on what an earlier one left behind.
scripts/test-env.sh ctest --test-dir build/e2e/tests/e2e -j "$jobs" --schedule-random --output-on-failure \
  --timeout 300
phase_done "end-to-end tests"

# Every reader of outside input has a fuzz target, built with clang's libFuzzer and run for a
# few seconds each, so that none of them stops building or trips over its first inputs. Built
# unoptimised, in batches: it compiles in half the time, and a few seconds need no speed. The
# rest of the code is built in the same configuration too, so that clang's warnings, which
# differ from g++'s, are held as well.
CC=clang-16 CXX=clang++-16 configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DKIVORA_DEBUG_INFO=-g0 \
  -DKIVORA_FUZZ=ON -DKIVORA_TESTS=OFF
cmake --build build/fuzz -j "$jobs" --target all kivora_fuzz_targets
fuzz_corpus="$(mktemp -d)"
for target in $(find build/fuzz -name '*_fuzz' -type f -perm -u+x | sort); do
  mkdir -p "$fuzz_corpus/${target##*/}"
  "$target" -max_total_time=5 -rss_limit_mb=2048 -timeout=30 "$fuzz_corpus/${target##*/}" \
    2>"$fuzz_corpus/${target##*/}.log" || { cat "$fuzz_corpus/${target##*/}.log"; exit 1; }
  echo "fuzzed ${target##*/} for 5 s: no finding"
done
rm -rf "$fuzz_corpus"
phase_done "clang and fuzzing"

ticks_per_second="$(getconf CLK_TCK 2>/dev/null)" || ticks_per_second=100
echo "CPU-minutes (user+system) by phase:"
for phase in "${phases[@]}"; do
  tenths=$((${phase##*=} * 10 / (ticks_per_second * 60)))
  printf '  %-17s %d.%d\n' "${phase%=*}" $((tenths / 10)) $((tenths % 10))
done
echo "Slowest ten tests (seconds):"
for dir in build/asan build/e2e/tests/e2e; do
  log="$dir/Testing/Temporary/LastTest.log"
  if [ -f "$log" ]; then
    awk -v dir="$dir" '/^[0-9]+\/[0-9]+ Test: /{sub(/^[^:]*: /, ""); name = $0}
      /^Test time = /{printf "  %8.1f  %s (%s)\n", $4, name, dir}' "$log"
  fi
done | sort -rn | awk 'NR <= 10'
echo "all tests passed"
