#!/usr/bin/env bash
# The track map under Xvfb with the feed simulator: a private data folder
# with the map of the simulator's course (a 3-mile stadium, one point a metre,
# and a pit lane inside its first straight: feed-sim writes it), a settings file that floats the
# primary map beside the main window in colours of its own, the simulator at
# real pace after a fast start, then a picture of the screen checked for what a user sees on the
# map: the track band in the track colour (or the caution colour) where the course runs, car
# markers on it, the pit ticker "IN PIT: " across the map's top, and the
# leader's marker moving by its pace between two pictures a second apart.
# The picture stays as screenshots/map-screenshot-test.png in the build
# folder and is copied to artifacts/map-screenshot-test.png in the source
# tree, the path CI collects it from.
# Usage: map_screenshot_test.sh BUILD_DIR
set -uo pipefail
. "$(dirname "$0")/screenshot_common.sh"
screenshot_setup "$1" map-screenshot-test
# The course the simulator races on, as its map files (feed-sim writes them).
"$BUILD/tools/feed-sim/feed-sim" --map "$DIR/Maps" || exit 1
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
# The race runs at real pace, where the map's position estimate (the cars'
# pace on the wall clock) agrees with the feed, after its first 150 feed
# seconds at speed 30: the cars reach the map once they have a lap time. The
# picture is taken again (every 1.5 s, for up to 60 s) until it shows them;
# then the race leader's marker (the default leader colour, lime) is checked
# to move by its pace.
LEADER=65280
export LEADER
SIM_SPEED=1 SIM_WARMUP=150 screenshot_under_xvfb 1920x1080x24 '
  for try in $(seq 1 40); do
    sleep 1.5
    "$BUILD/tests/map-screenshot-check" "$OUT" 1300 40 600 460 $TRACK $CAUTION $BG $PIT $CAR $LEADER
    rc=$?
    [ "$rc" -eq 1 ] || break
  done
'
screenshot_finish
