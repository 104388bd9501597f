#!/usr/bin/env bash
# Installs the packages, builds, starts the feed simulator (a generated race
# on 127.0.0.1 and port KORVANE_SIM_PORT, 10030 unless set) and, once it
# listens, the program from the build folder, and stops the simulator when
# the program ends. Without a display the two run under
# Xvfb and a screenshot is written every 10 s under build/screenshots/.
# Arguments go to the program (for example -offline).
set -euo pipefail
cd "$(dirname "$0")/.."
KORVANE_CALC_WINDOWS=1 scripts/install-deps.sh
# The compile flags are the test script's (warnings as errors too), so that
# either command's build serves the other from the same objects and the
# compiler cache. The benchmarks keep what the build folder has (off in a
# new one): the program needs none of them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_WERROR=ON >/dev/null
# The Calc driver module too, where the LibreOffice SDK let the build make it.
TARGETS=(korvane feed-sim screen-grab)
if cmake --build build --target help | grep '^korvane_calc: ' >/dev/null; then TARGETS+=(korvane_calc); fi
cmake --build build -j "$(nproc)" --target "${TARGETS[@]}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p build/screenshots
  echo "No display: running under Xvfb; a screenshot every 10 s goes to $(pwd)/build/screenshots/"
  exec xvfb-run -a -s "-screen 0 1280x800x24" env KORVANE_SCREENSHOTS="$(pwd)/build/screenshots" \
    scripts/run-session.sh "$@"
fi
exec scripts/run-session.sh "$@"
