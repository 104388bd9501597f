#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test:
#  0. the layering check (no layer includes a layer above it);
#  1. the full build (all libraries, the program, tools, benchmarks) and its tests,
#     with warnings as errors (as is step 2);
#  2. everything without widgets again with AddressSanitizer and
#     UndefinedBehaviorSanitizer: the headless libraries and the input layer on
#     Qt Core and Network (input thread, processing thread, relay, Get Session,
#     the shut-down's stop of the threads);
#  3. a short run of each fuzz target, when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-layers.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
# Qt 6 only: QCustomPlot's -dev package brings Qt 5 along, which must not be linked.
if ldd build/app/shell/korvane | grep -E 'libQt5|libQCustomPlot\.so'; then echo "korvane links Qt 5"; exit 1; fi
ctest --test-dir build --output-on-failure -j "$jobs"
# The screenshot test's picture, collected by CI.
[ -f artifacts/screenshot-test.png ] && echo "artifact: $(pwd)/artifacts/screenshot-test.png"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKORVANE_HEADLESS_ONLY=ON -DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF -DKORVANE_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null && [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
  scripts/fuzz.sh "${KORVANE_FUZZ_SECONDS:-60}"
fi
