#!/usr/bin/env bash
# Runs the setup dialog's first-open picture test under Xvfb; skipped (77)
# when xvfb-run is missing. Usage: setup_first_open_x11.sh TEST_PROGRAM [PICTURES]
set -uo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing (scripts/install-deps.sh installs it)"
  exit 77
fi
if [ -n "${2:-}" ]; then mkdir -p "$2"; export KORVANE_SCREENSHOT_DIR="$2"; fi
timeout 90 xvfb-run -a -s "-screen 0 1280x800x24" "$1"
