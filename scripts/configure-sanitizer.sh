#!/usr/bin/env bash
# Configures the sanitizer build in the given folder (default build-asan):
# everything without widgets, with AddressSanitizer and
# UndefinedBehaviorSanitizer and warnings as errors. With clang the same build
# also holds the libFuzzer targets of fuzz/ (its libraries instrumented for
# their coverage too), so the sanitizer tests and the fuzz runs share one
# compilation of the libraries; without clang it is a GCC build without the
# fuzz targets. Prints "fuzz" when the build holds the fuzz targets.
# A process's start-up with the sanitizers takes a tenth of a second, more than
# most tests: each test program runs as four processes (KORVANE_TEST_SHARDS),
# not one a test.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-asan}"

# Debug keeps the assertions; -O1 (the sanitizers' usual level) runs the
# tests and the fuzz targets several times faster than -O0 and keeps the
# reports' stacks readable (line tables are all they need).
options=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1"
         -DKORVANE_HEADLESS_ONLY=ON -DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF -DKORVANE_WERROR=ON
         -DKORVANE_TEST_SHARDS=4 -DKORVANE_CALC=OFF)
fuzz=0
# KORVANE_SANITIZE_GCC=1 makes the GCC build even where clang is there.
if [ "${KORVANE_SANITIZE_GCC:-0}" != 1 ] && command -v clang++ >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  fuzz=1
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON)
else
  options+=(-DKORVANE_FUZZ=OFF)
fi
# A folder configured with the other compiler starts again: CMake keeps the
# compiler a folder was first configured with.
cache="$dir/CMakeCache.txt"
if [ -f "$cache" ]; then
  was_clang=0
  if grep -q '^CMAKE_CXX_COMPILER:.*clang' "$cache"; then was_clang=1; fi
  if [ $was_clang != $fuzz ]; then rm -rf "$cache" "$dir/CMakeFiles"; fi
fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
if [ $fuzz = 1 ]; then echo fuzz; fi
