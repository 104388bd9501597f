#!/usr/bin/env bash
# The session run.sh starts (built already): the feed simulator in the
# background on 127.0.0.1 and the port KORVANE_SIM_PORT (10030 unless set),
# the program in the foreground once the simulator listens there, screenshots
# every 10 s when KORVANE_SCREENSHOTS names a folder, and the simulator
# stopped by its process id when the program ends. A first run gets the
# first settings (scripts/first-settings.sh): the simulator's course on the
# map and room for twenty result rows. The program is pointed at the
# simulator's port in its settings file, unless that file names a timing
# system on another host: then that system is the feed and no simulator is
# started. The data an earlier version kept in build/app/ is moved into the
# program's own folder first (scripts/move-old-data.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
PORT="${KORVANE_SIM_PORT:-10030}"
case "$PORT" in
  '' | *[!0-9]*) echo "KORVANE_SIM_PORT must be a port number, not \"$PORT\"" >&2; exit 2 ;;
esac
if [ "$PORT" -lt 1 ] || [ "$PORT" -gt 65535 ]; then
  echo "KORVANE_SIM_PORT must be a port number from 1 to 65535, not $PORT" >&2
  exit 2
fi
# The program's own folder, which is its data folder too.
PROGRAM_FOLDER=build/korvane
INI=$PROGRAM_FOLDER/korvane.ini
scripts/move-old-data.sh build
scripts/first-settings.sh build "$PROGRAM_FOLDER" "$PORT"

# ini_value SECTION KEY: the key's value in the settings file (sections and
# keys without regard to case, as the program reads them).
ini_value() {
  awk -v S="$1" -v K="$2" '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { sub(/^[ \t]*\[/, ""); sub(/\].*/, ""); In = tolower($0) == tolower(S); next }
    In { i = index($0, "="); if (i > 0 && tolower(substr($0, 1, i - 1)) == tolower(K)) { print substr($0, i + 1); exit } }
  ' "$INI"
}
# set_primary_port PORT: "Primary" "Port" := PORT, the rest of the file as it is.
set_primary_port() {
  awk -v P="$1" '
    function put() { if (InPrimary && !Done) { print "Port=" P; Done = 1 } }
    /^[ \t]*\[/ { put(); s = $0; sub(/^[ \t]*\[/, "", s); sub(/\].*/, "", s); InPrimary = tolower(s) == "primary"; Seen = Seen || InPrimary; print; next }
    InPrimary && tolower($0) ~ /^[ \t]*port[ \t]*=/ { if (!Done) { print "Port=" P; Done = 1 } next }
    { print }
    END { put(); if (!Seen) { print "[Primary]"; print "Addr=127.0.0.1"; print "Port=" P } }
  ' "$INI" >"$INI.tmp" && mv -f "$INI.tmp" "$INI"
}

ADDR=$(ini_value Primary Addr)
case "${ADDR:-127.0.0.1}" in
  127.0.0.1 | localhost | ::1) LOCAL=1 ;;
  *) LOCAL=0 ;;
esac
SIM=""
SHOTS_PID=""
cleanup() {
  if [ -n "$SIM" ]; then kill "$SIM" 2>/dev/null || true; fi
  if [ -n "$SHOTS_PID" ]; then kill "$SHOTS_PID" 2>/dev/null || true; fi
  rm -f "${SIM_LOG:-}"
}
trap cleanup EXIT
if [ "$LOCAL" = 1 ]; then
  set_primary_port "$PORT"
  # The simulator's messages go to the terminal and to a file, whose
  # "serving" line says that it listens.
  SIM_LOG=$(mktemp)
  build/tools/feed-sim/feed-sim --port "$PORT" --speed "${KORVANE_SIM_SPEED:-1}" 2> >(tee "$SIM_LOG" >&2) &
  SIM=$!
  for _ in $(seq 1 100); do
    grep -q "^feed-sim: serving" "$SIM_LOG" && break
    if ! kill -0 "$SIM" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! grep -q "^feed-sim: serving" "$SIM_LOG"; then
    echo "The feed simulator could not listen on 127.0.0.1:$PORT (another program may use the port)." >&2
    echo "Korvane is not started, so that it shows no other program's race. Choose a free port," >&2
    echo "for example: KORVANE_SIM_PORT=$((PORT < 65535 ? PORT + 1 : 10031)) bash scripts/run.sh" >&2
    exit 1
  fi
else
  echo "The settings ($INI) name the timing system at $ADDR:$(ini_value Primary Port): the simulator is not started."
fi
"$PROGRAM_FOLDER/korvane" "$@" &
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
