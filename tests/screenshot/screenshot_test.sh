#!/usr/bin/env bash
# The program and the feed simulator under Xvfb on a 1280 x 800 screen: a
# private data folder with the run command's first settings and a team car,
# the simulator at speed 30, the program until its session database holds
# lap rows, then a picture of the screen, checked for what a user sees: the
# status grid's colours and the flag picture, the results grid's title row
# in the title colour with twenty rows and the team car's row in its colour,
# the live sections grid with its section columns filled, the track map of
# the simulator's course with the cars on it, and the announcement lines.
# The picture stays as screenshots/screenshot-test.png in the build folder
# and is copied to artifacts/screenshot-test.png in the source tree, the
# path CI collects it from.
# Usage: screenshot_test.sh BUILD_DIR
set -uo pipefail
. "$(dirname "$0")/screenshot_common.sh"
screenshot_setup "$1" screenshot-test sqlite3
# The team car: the first car of the simulator's race (its default seed).
"$BUILD/tools/feed-sim/feed-sim" --write "$DIR/race.log" || exit 1
TEAM=$(grep -m1 '^\$COMP,' "$DIR/race.log" | cut -d, -f2 | tr -d '"')
rm -f "$DIR/race.log"
# The run command's first settings (the simulator's course on the map, room
# for twenty result rows on a 1280 x 800 screen), and the team car.
"$(dirname "$0")/../../scripts/first-settings.sh" "$BUILD" "$DIR" "$PORT" || exit 1
printf '[Team]\nTeamCars=%s\n' "$TEAM" >>"$DIR/korvane.ini"
screenshot_under_xvfb 1280x800x24 '
  rows=0
  for i in $(seq 1 200); do
    for db in "$DIR"/Databases/*.abs; do
      case "$db" in *Weather*) continue ;; esac
      n=$(sqlite3 "file:$db?mode=ro" "SELECT COUNT(*) FROM SessionLog" 2>/dev/null || echo 0)
      [ "${n:-0}" -gt "$rows" ] && rows=$n
    done
    [ "$rows" -ge 20 ] && break
    sleep 0.2
  done
  echo "session database: $rows lap rows"
  # The results grid lists the cars once they have completed a lap, which at
  # the simulator'"'"'s start can follow the first lap rows by several seconds,
  # and the section columns fill as the cars complete laps after the program
  # joined: the picture is taken again (every 1.5 s, for up to 30 s) until it
  # shows the live race.
  for try in $(seq 1 20); do
    sleep 1.5
    "$BUILD/tools/screen-grab/screen-grab" "$OUT" --check --window 0 0 1278 775 --rows 20 --live-rows 2 \
      --map 0 44 500 300
    rc=$?
    [ "$rc" -eq 1 ] || break
  done
  [ "$rows" -ge 20 ] || rc=1
'
screenshot_finish
