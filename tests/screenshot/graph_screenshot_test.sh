#!/usr/bin/env bash
# A graph window under Xvfb with the feed simulator: a private data folder
# whose settings file holds a graph window as a user's saved layout does
# (floating beside the main window, the gap chart chosen, all cars on it),
# the simulator's race of twenty cars at speed 30, then a picture of the
# screen once the window shows the gap chart, checked for what a user sees:
# at least eight distinct line colours, one a car, across the chart.
# The picture stays as screenshots/graph-screenshot-test.png in the build
# folder and is copied to artifacts/graph-screenshot-test.png in the source
# tree, the path CI collects it from.
# Usage: graph_screenshot_test.sh BUILD_DIR
set -uo pipefail
. "$(dirname "$0")/screenshot_common.sh"
screenshot_setup "$1" graph-screenshot-test xwininfo
cat >"$DIR/korvane.ini" <<INI
[Primary]
Addr=127.0.0.1
Port=$PORT
[Application]
Graphs=1
[Layout]
TopHeight=600
MainPageTabIndex=0
[frmMain]
Left=0
Top=0
Width=1000
Height=1000
[frmGraphAnalysis]
Docked=0
Visible=1
Left=1010
Top=40
Width=880
Height=640
mnuLapTimeAnalysis=0
mnuGapAnalysis=1
mnuSynchronizeCarList=0
mnuSelectAllCars=1
INI
# The window's caption names the chart it shows; its place on the screen
# is read from the X server. The lines grow as the cars complete laps: the
# picture is taken again (every second, for up to 60 s) until it shows them.
screenshot_under_xvfb 1920x1080x24 '
  for try in $(seq 1 60); do
    sleep 1
    info=$(xwininfo -name "Gap Analysis" 2>/dev/null) || continue
    x=$(echo "$info" | sed -n "s/.*Absolute upper-left X: *//p")
    y=$(echo "$info" | sed -n "s/.*Absolute upper-left Y: *//p")
    w=$(echo "$info" | sed -n "s/.*Width: *//p")
    h=$(echo "$info" | sed -n "s/.*Height: *//p")
    "$BUILD/tests/graph-screenshot-check" "$OUT" "$x" "$y" "$w" "$h" 8
    rc=$?
    [ "$rc" -eq 1 ] || break
  done
  [ -n "${info:-}" ] || echo "FAIL: no window shows the gap chart (\"Gap Analysis\")"
'
screenshot_finish
