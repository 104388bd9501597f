#!/usr/bin/env bash
# Runs the split analysis window's X11 test program under Xvfb with the
# openbox window manager (the floating window's frame is the manager's);
# its picture goes to artifacts/ in the source tree. Skipped (77) when
# xvfb-run, openbox or xprop is missing. Usage: splits_x11.sh TEST_PROGRAM
set -uo pipefail
. "$(dirname "$0")/../../screenshot/screenshot_common.sh"
skip_without xvfb-run openbox xprop
KORVANE_SCREENSHOT_DIR="$(cd "$(dirname "$0")/../../.." && pwd)/artifacts"
export KORVANE_SCREENSHOT_DIR
mkdir -p "$KORVANE_SCREENSHOT_DIR"
run_with_window_manager 120 "$1"
