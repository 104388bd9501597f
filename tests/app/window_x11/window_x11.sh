#!/usr/bin/env bash
# Runs the main window's X11 test program under Xvfb with the openbox window
# manager (a screen of 1280 x 800, the run command's size); skipped (77) when
# xvfb-run or openbox is missing. Usage: window_x11.sh TEST_PROGRAM
set -uo pipefail
. "$(dirname "$0")/../../screenshot/screenshot_common.sh"
skip_without xvfb-run openbox xprop
mkdir -m 0700 "$DIR/runtime"
export XDG_RUNTIME_DIR="$DIR/runtime" XDG_CONFIG_HOME="$DIR" QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0
timeout 170 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  WM=$!
  # The window manager is up once it names itself on the root window.
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  "$1"
  rc=$?
  kill "$WM" 2>/dev/null
  exit $rc
' window_x11 "$1"
