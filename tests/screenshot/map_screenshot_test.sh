#!/usr/bin/env bash
# The track map under Xvfb with the feed simulator: a private data folder
# with a map of the simulator's course (a 3-mile stadium, one point a metre,
# and a pit lane inside its first straight), a settings file that floats the
# primary map beside the main window in colours of its own, the simulator at
# speed 30, then a picture of the screen checked for what a user sees on the
# map: the track band in the track colour (or the caution colour) where the course runs, car
# markers on it, and the pit ticker "IN PIT: " across the map's top.
# The picture stays as screenshots/map-screenshot-test.png in the build
# folder and is copied to artifacts/map-screenshot-test.png in the source
# tree, the path CI collects it from.
# Usage: map_screenshot_test.sh BUILD_DIR
set -uo pipefail
. "$(dirname "$0")/screenshot_common.sh"
screenshot_setup "$1" map-screenshot-test
mkdir -p "$DIR/Maps"
# The course: straights of L metres joined by half circles of radius 400 m,
# 4828 m (3 miles) around, the control line at the start of the first
# straight; a point file reads a line only when another follows it.
awk 'BEGIN { pi = 3.14159265358979; r = 400; L = (4828 - 2 * pi * r) / 2
  for (d = 0; d <= 4828; d++) {
    if (d < L) { x = d; y = 0 }
    else if (d < L + pi * r) { a = (d - L) / r; x = L + r * sin(a); y = r - r * cos(a) }
    else if (d < 2 * L + pi * r) { x = L - (d - L - pi * r); y = 2 * r }
    else { a = (d - 2 * L - pi * r) / r; x = -r * sin(a); y = r + r * cos(a) }
    printf "p,%d,%.2f,%.2f\n", d, x, y
  }
  print "" }' >"$DIR/Maps/course.csv"
awk 'BEGIN { for (d = 0; d <= 700; d++) printf "p,%d,%d,60\n", d, 200 + d; print "" }' >"$DIR/Maps/course_Pit.csv"
# Windows colours (0x00BBGGRR): the track magenta (yellow under caution),
# the background black, the pit ticker orange, cars cyan and opaque.
TRACK=16711935 CAUTION=65535 BG=0 PIT=33023 CAR=16776960
export TRACK CAUTION BG PIT CAR
cat >"$DIR/korvane.ini" <<INI
[Primary]
Addr=127.0.0.1
Port=$PORT
[Layout]
TopHeight=600
MainPageTabIndex=0
[frmMain]
Left=0
Top=0
Width=1280
Height=1000
[frmCarTracker]
Docked=0
Visible=1
Left=1300
Top=40
Width=600
Height=460
[TrackMap]
Path=$DIR/Maps/
filename=$DIR/Maps/course.csv
TrackColor=$TRACK
Caution=$CAUTION
BGColor=$BG
PitColor=$PIT
CarColor=$CAR
CarAlpha=255
INI
# The cars reach the map once the program has their first crossings: the
# picture is taken again (every 1.5 s, for up to 45 s) until it shows them.
screenshot_under_xvfb 1920x1080x24 '
  for try in $(seq 1 30); do
    sleep 1.5
    "$BUILD/tests/map-screenshot-check" "$OUT" 1300 40 600 460 $TRACK $CAUTION $BG $PIT $CAR
    rc=$?
    [ "$rc" -eq 1 ] || break
  done
'
screenshot_finish
