#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test:
#  0. the layering check (no layer includes a layer above it);
#  1. the full build (all libraries, the program, tools, benchmarks) and its tests,
#     with warnings as errors (as is step 2);
#  2. everything without widgets again with AddressSanitizer and
#     UndefinedBehaviorSanitizer: the headless libraries and the input layer on
#     Qt Core and Network (input thread, processing thread, relay, Get Session,
#     the shut-down's stop of the threads); built with clang when it is there,
#     in one build with the fuzz targets (scripts/configure-sanitizer.sh);
#  3. a short run of each fuzz target, when that build holds them.
# Each stage's time is printed at the end, with the compiler cache's hits, and
# the slowest tests of each test stage (ctest's own timing).
set -euo pipefail
cd "$(dirname "$0")/.."

stages=()
stage_began=$SECONDS
# stage NAME: ends the stage under way, which is named NAME.
stage() {
  stages+=("$(printf '%-22s %5d s' "$1" $((SECONDS - stage_began)))")
  stage_began=$SECONDS
}
# slowest DIR: the ten tests of DIR that took longest (ctest's own record of
# each test's time).
slowest() {
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  [ -f "$costs" ] || return 0
  echo "Slowest tests in $1:"
  # awk reads to the end (head would close the pipe on sort: SIGPIPE).
  awk 'NF == 3 && $2 ~ /^[0-9]+$/ {print $3, $1}' "$costs" | sort -rn |
    awk 'NR <= 10 {printf "  %8.2f s  %s\n", $1, $2}'
}
# skipped DIR: each test of DIR's last ctest run that skipped, with the
# reason it gave (GoogleTest's line after "Skipped", a script's "SKIPPED:").
skipped() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  awk '/^[0-9]+\/[0-9]+ Testing: / {name = $3}
       /: Skipped$/ {if ((getline why) > 0) print "  skipped: " name ": " why}
       /^SKIPPED: / {print "  skipped: " name ": " substr($0, 10)}' "$log" | sort -u
}
# Runs at exit: the script's exit status stays the one it ended with.
summary() {
  local rc=$?
  set +e
  echo "Stage times:"
  printf '  %s\n' "${stages[@]}"
  slowest build
  slowest build-asan
  if command -v ccache >/dev/null; then
    echo "Compiler cache:"
    ccache --show-stats 2>/dev/null | grep -E "^(  )?(Hits|Misses|Cache size)" | sed 's/^ */  /'
  fi
  exit $rc
}
trap summary EXIT

scripts/install-deps.sh
stage "install"
# The compiler cache is bounded, so that a machine that builds many clones
# keeps the newest entries instead of filling its disk.
if command -v ccache >/dev/null; then
  ccache --max-size="${KORVANE_CCACHE_SIZE:-5G}" >/dev/null
  ccache --zero-stats >/dev/null
fi
scripts/check-layers.sh
scripts/check-comments.sh
stage "layering check"

jobs=$(nproc)
# The benchmarks are off by default; CI builds them (they only have to build).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON -DKORVANE_BENCH=ON >/dev/null
stage "configure"
cmake --build build -j "$jobs"
stage "build"
# Qt 6 only: QCustomPlot's -dev package brings Qt 5 along, which must not be linked.
if ldd build/korvane/korvane | grep -E 'libQt5|libQCustomPlot\.so'; then echo "korvane links Qt 5"; exit 1; fi
# A test that fails is run once more before it counts as failed: a widget
# test that depends on the load of a machine running every test at once
# (seen once: the live sections' replay blanking) must not stop a run; the
# first failure still prints its output.
ctest --test-dir build --output-on-failure -j "$jobs" --repeat until-pass:2 -LE x11
skipped build
stage "tests"
# The tests on an X server (Xvfb, most with a window manager) one at a time
# once the others are done: their window manager's and X server's answers
# then do not wait behind a machine busy with every other test (seen: no
# window framed within 10 s while the real-Calc tests ran beside them).
ctest --test-dir build --output-on-failure --repeat until-pass:2 -L x11
skipped build
stage "X11 tests"
# The screenshot test's picture, collected by CI.
[ -f artifacts/screenshot-test.png ] && echo "artifact: $(pwd)/artifacts/screenshot-test.png"
[ -f artifacts/map-screenshot-test.png ] && echo "artifact: $(pwd)/artifacts/map-screenshot-test.png"
[ -f artifacts/graph-screenshot-test.png ] && echo "artifact: $(pwd)/artifacts/graph-screenshot-test.png"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fuzz=$(scripts/configure-sanitizer.sh build-asan)
stage "sanitizer configure"
cmake --build build-asan -j "$jobs"
stage "sanitizer build"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
skipped build-asan
stage "sanitizer tests"

if [ "$fuzz" = fuzz ]; then
  # A fresh corpus and a random seed at every run (the seed is printed).
  KORVANE_FUZZ_BUILD=build-asan KORVANE_FUZZ_FRESH="${KORVANE_FUZZ_FRESH:-1}" \
    KORVANE_FUZZ_SEED="${KORVANE_FUZZ_SEED:-$((RANDOM * 32768 + RANDOM + 1))}" \
    scripts/fuzz.sh "${KORVANE_FUZZ_SECONDS:-60}"
  stage "fuzz runs"
fi
