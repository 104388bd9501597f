#!/usr/bin/env bash
# The layers point one way, downwards: a source of a layer includes nothing
# from a layer above it. Lists every include that breaks this and fails when
# there is one.
#
#   app/shell, windows/*, app/displays  ->  app/input  ->  feeds/*, store/
#   ->  model/  ->  common/, platform/
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# check FOLDER PATTERN WHAT: no source under FOLDER includes a header whose
# quoted path starts with one of the alternatives of PATTERN.
check() {
  local folder=$1 pattern=$2 what=$3
  [ -d "$folder" ] || return 0
  local found
  found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" "$folder" || true)
  if [ -n "$found" ]; then
    echo "check-layers: $folder includes $what:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
}

above_model='model/|store/|feeds/|app/|windows/|tools/|bench/|tests/'
check common "$above_model" "a higher layer"
check platform "$above_model" "a higher layer"
check model 'store/|feeds/|app/|windows/|tools/|bench/|tests/|platform/db/' \
  "the store, the feeds, the program or the database layer"
check model 'Q[A-Za-z]' "Qt (the model is plain C++)"
check store 'feeds/|app/|windows/|tools/|bench/|tests/' "the feeds or the program"
check feeds 'app/|windows/|tools/|bench/|tests/' "the program"
check app/input 'app/shell/|app/displays/|windows/|tools/|bench/|tests/' "the windows"
check windows/maps/core 'app/|tools/|bench/|tests/|Q[A-Za-z]' "the program or Qt (the map core is plain C++)"
# The windows sit below the shell: they get what they need of it through
# hooks and the platform layer, never its headers.
check windows 'app/shell/' "the shell"
check windows/frame/core 'app/|tools/|bench/|tests/|Q[A-Za-z]' "the program or Qt (the frame core is plain C++)"

if [ "$status" -eq 0 ]; then echo "check-layers: every layer includes only the layers below it"; fi
exit "$status"
