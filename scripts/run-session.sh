#!/usr/bin/env bash
# The session run.sh starts (built already): the feed simulator in the
# background, the program in the foreground, screenshots every 10 s when
# KORVANE_SCREENSHOTS names a folder, and the simulator stopped by its
# process id when the program ends. A first run gets the first settings
# (scripts/first-settings.sh): the simulator's course on the map and room for
# twenty result rows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/first-settings.sh build build/app 10030
build/tools/feed-sim/feed-sim --port 10030 --speed "${KORVANE_SIM_SPEED:-1}" &
SIM=$!
SHOTS_PID=""
cleanup() {
  kill "$SIM" 2>/dev/null || true
  if [ -n "$SHOTS_PID" ]; then kill "$SHOTS_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
build/app/korvane "$@" &
APP=$!
if [ -n "${KORVANE_SCREENSHOTS:-}" ]; then
  (
    while kill -0 "$APP" 2>/dev/null; do
      sleep 10
      F="$KORVANE_SCREENSHOTS/korvane-$(date +%Y%m%d-%H%M%S).png"
      build/tools/screen-grab/screen-grab "$F" && echo "screenshot: $F"
    done
  ) &
  SHOTS_PID=$!
fi
wait "$APP"
