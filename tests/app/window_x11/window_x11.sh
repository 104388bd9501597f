#!/usr/bin/env bash
# Runs the main window's X11 test program under Xvfb with the openbox window
# manager (a screen of 1280 x 800, the run command's size); skipped (77) when
# xvfb-run or openbox is missing. Usage: window_x11.sh TEST_PROGRAM
set -uo pipefail
. "$(dirname "$0")/../../screenshot/screenshot_common.sh"
skip_without xvfb-run openbox xprop
run_with_window_manager 600 "$1"
