#!/usr/bin/env bash
# Runs the prompts' X11 test program under Xvfb with the openbox window
# manager, which keeps the windows' stacking; skipped (77) when xvfb-run,
# openbox or xprop is missing. Usage: prompts_x11.sh TEST_PROGRAM
set -uo pipefail
. "$(dirname "$0")/../../screenshot/screenshot_common.sh"
skip_without xvfb-run openbox xprop
run_with_window_manager 120 "$1"
