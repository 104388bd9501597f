#!/usr/bin/env bash
# The first settings of the run command's data folder, which the screenshot
# test starts from too: the map of the feed simulator's course (feed-sim
# writes it into DATA_DIR/Maps/) as the primary map's file, and a main window
# of 1280 x 800 at the screen's top left whose results grid has room for
# twenty rows beside the map. A settings file that exists is kept as it is
# (the user's own); the map files are written again.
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
TopHeight=665
MapWidth=520
MainPageTabIndex=0
[frmMain]
Left=0
Top=0
Width=1280
Height=800
INI
