# The start-up the screenshot tests share, sourced by them: a private data
# folder holding a copy of the program, a loopback port for the feed
# simulator, the picture's path in the build folder, the run under Xvfb with
# the simulator and the program, and the picture copied to artifacts/ in
# the source tree, the path CI collects it from.

# skip_without TOOL...: skips the test (status 77) when a TOOL is missing;
# else sets DIR, a temporary folder removed on exit.
skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is missing (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
  DIR=$(mktemp -d)
  trap 'rm -rf "$DIR"' EXIT
}

# run_with_window_manager SECONDS PROGRAM: runs PROGRAM under Xvfb (1280 x 800,
# the run command's size) with the openbox window manager, once the manager
# has named itself on the root window; exits with PROGRAM's status. A manager
# that has not named itself within 60 s fails the test (with its log) instead
# of letting PROGRAM run without one; when PROGRAM fails, whether the manager
# still runs and its log are printed. Needs skip_without xvfb-run openbox xprop
# first.
run_with_window_manager() {
  mkdir -m 0700 "$DIR/runtime"
  WM_LOG="$DIR/openbox.log" XDG_RUNTIME_DIR="$DIR/runtime" XDG_CONFIG_HOME="$DIR" QT_QPA_PLATFORM=xcb \
    QT_ENABLE_HIGHDPI_SCALING=0 timeout "$1" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
      openbox --sm-disable >"$WM_LOG" 2>&1 </dev/null &
      WM=$!
      up=
      for _ in $(seq 1 600); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then up=1; break; fi
        kill -0 "$WM" 2>/dev/null || break
        sleep 0.1
      done
      if [ -z "$up" ]; then
        echo "FAILED: openbox did not start on $DISPLAY; its log:"
        cat "$WM_LOG"
        kill "$WM" 2>/dev/null
        exit 1
      fi
      "$1" </dev/null
      rc=$?
      if [ "$rc" != 0 ]; then
        if kill -0 "$WM" 2>/dev/null; then echo "openbox still runs on $DISPLAY"; else echo "openbox ended"; fi
        xprop -root _NET_SUPPORTING_WM_CHECK 2>&1
        echo "openbox log:"
        tail -n 40 "$WM_LOG"
      fi
      kill "$WM" 2>/dev/null
      exit $rc
    ' window_manager_run "$2"
  exit $?
}

# screenshot_setup BUILD_DIR NAME [TOOL...]: skips the test (status 77) when
# xvfb-run or a TOOL is missing; sets BUILD, DIR (removed on exit), PORT and
# OUT (screenshots/NAME.png in the build folder).
screenshot_setup() {
  BUILD="$1"
  SCREENSHOT_NAME="$2"
  shift 2
  skip_without xvfb-run "$@"
  cp "$BUILD/korvane/korvane" "$DIR/"
  PORT=$((20000 + RANDOM % 20000))
  mkdir -p "$BUILD/screenshots"
  OUT="$BUILD/screenshots/$SCREENSHOT_NAME.png"
  rm -f "$OUT"
}

# screenshot_under_xvfb SCREEN WAIT: under Xvfb with a screen of SCREEN
# (e.g. 1280x1024x24) starts the simulator at speed SIM_SPEED (30 unless
# set; SIM_WARMUP feed seconds 30 times as fast first) on PORT and the
# program from DIR, runs the shell code WAIT (which sets rc to the test's
# result, 1 when nothing set it), ends both programs, and leaves the result
# in rc (up to 90 s in all).
screenshot_under_xvfb() {
  SIM_SPEED="${SIM_SPEED:-30}"
  SIM_WARMUP="${SIM_WARMUP:-0}"
  export DIR PORT OUT BUILD SIM_SPEED SIM_WARMUP
  timeout 90 xvfb-run -a -s "-screen 0 $1" bash -c '
    "$BUILD/tools/feed-sim/feed-sim" --port "$PORT" --speed "$SIM_SPEED" --warmup "$SIM_WARMUP" 2>/dev/null &
    SIM=$!
    "$DIR/korvane" >/dev/null 2>&1 &
    APP=$!
    rc=1
    eval "$1"
    kill "$APP" "$SIM" 2>/dev/null
    wait 2>/dev/null
    exit $rc
  ' screenshot_under_xvfb "$2"
  rc=$?
}

# screenshot_finish: names the picture, copies it to artifacts/NAME.png and
# exits with rc.
screenshot_finish() {
  echo "screenshot: $OUT"
  local artifacts
  artifacts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/artifacts"
  if [ -f "$OUT" ]; then
    mkdir -p "$artifacts" && cp -f "$OUT" "$artifacts/$SCREENSHOT_NAME.png.tmp" &&
      mv -f "$artifacts/$SCREENSHOT_NAME.png.tmp" "$artifacts/$SCREENSHOT_NAME.png" &&
      echo "artifact: $artifacts/$SCREENSHOT_NAME.png"
  fi
  exit $rc
}
