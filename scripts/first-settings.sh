#!/usr/bin/env bash
# The first settings of the run command's data folder, which the screenshot
# test starts from too: the map of the feed simulator's course (feed-sim
# writes it into DATA_DIR/Maps/) as the primary map's file, and a main window
# at the screen's top left that fills a 1280 x 800 screen with a window
# manager's frame around it (1278 x 775 inside a frame of 1 pixel at the
# sides, 20 at the top and 5 at the bottom): the results grid with room for
# twenty rows beside the map, below them the fastest splits and the live
# sections with room for fifteen cars (the race's twenty would leave the
# results fewer than twenty rows on this screen), and five lines of
# announcements. A settings file
# that exists is kept as it is (the user's own); the map files are written
# again.
# Usage: first-settings.sh BUILD_DIR DATA_DIR PORT
set -euo pipefail
BUILD="$1" DATA="$2" PORT="$3"
mkdir -p "$DATA"
DATA=$(cd "$DATA" && pwd)
"$BUILD/tools/feed-sim/feed-sim" --map "$DATA/Maps"
[ -e "$DATA/korvane.ini" ] && exit 0
cat >"$DATA/korvane.ini" <<INI
[Primary]
Addr=127.0.0.1
Port=$PORT
[TrackMap]
Path=$DATA/Maps/
filename=$DATA/Maps/course.csv
[Layout]
TopHeight=340
MapWidth=520
MainPageTabIndex=0
[Announcements]
WindowHeight=90
[frmMain]
Left=0
Top=0
Width=1278
Height=775
INI
