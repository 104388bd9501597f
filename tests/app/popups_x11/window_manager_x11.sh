#!/usr/bin/env bash
# Runs the window manager's X11 test program under Xvfb; skipped (77) when
# xvfb-run is missing. Usage: window_manager_x11.sh TEST_PROGRAM
set -uo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing (scripts/install-deps.sh installs it)"
  exit 77
fi
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
mkdir -m 0700 "$DIR/runtime"
XDG_RUNTIME_DIR="$DIR/runtime" XDG_CONFIG_HOME="$DIR" QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$1"
