#!/usr/bin/env bash
# The layers point one way, downwards: a source of a layer includes nothing
# from a layer above it. Lists every include that breaks this and fails when
# there is one. Every floor has its rule:
#
#   app (the host: main window, docking, registry, menus, settings file)
#   ->  windows/<family>/        the views of one family of windows
#   ->  windows/<family>/core    its headless core (no Qt)
#   ->  windows/frame (with frame/grids and frame/host)   shared below the families
#   ->  engine/commands  ->  engine/input, engine/updater  ->  feeds/*, store/
#   ->  model/  ->  common/, platform/
#
# A family includes no other family; it reaches the host only through
# windows/frame/host, and what another family offers it only through the
# service interfaces of windows/frame/host/services.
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

programs='tools/|bench/|tests/|fuzz/'
above_model="model/|store/|feeds/|engine/|app/|windows/|$programs"
check common "$above_model" "a higher layer"
check platform "$above_model" "a higher layer"
check model "store/|feeds/|engine/|app/|windows/|$programs|platform/db/" \
  "the store, the feeds, the program or the database layer"
check model 'Q[A-Za-z]' "Qt (the model is plain C++)"
check store "feeds/|engine/|app/|windows/|$programs" "the feeds or the program"
check feeds "engine/|app/|windows/|$programs" "the program"
check engine/input "app/|engine/commands/|engine/updater/|windows/|$programs" "the commands, the shell or the windows"
check engine/updater "app/|engine/commands/|engine/input/|windows/|$programs" "the commands, the shell or the windows"
check engine/commands "app/|windows/|$programs" "the shell or the windows"
check app "$programs" "the test or tool programs"

# The window floors. The shared frame below the families holds the
# analysis window frame, the data grids' cells (frame/grids) and the host
# interface (frame/host); every other folder of windows/ is a family.
families=()
for dir in windows/*/; do
  name=$(basename "$dir")
  [ "$name" = frame ] || families+=("$name")
done
all=$(printf '%s|' "${families[@]}")
check windows/frame "app/|windows/(${all%|})/|$programs" "a window family or the shell"
check windows/frame/grids 'windows/frame/host/' "the host interface (the grids' cells sit below it)"
# A service header is a small interface one family offers the others: it
# includes no Qt and none of the frame's views, so that touching it rebuilds
# only its provider and its users.
check windows/frame/host/services 'Q[A-Za-z]|windows/frame/[A-Za-z]+\.h|windows/frame/(grids|core)/|windows/frame/host/[A-Za-z]+\.h' \
  "Qt or the frame's views (a service header is a small interface)"
for core in windows/frame/core windows/frame/grids/core windows/frame/host/core; do
  check "$core" 'Q[A-Za-z]|app/|engine/|tools/|bench/|tests/' "the program or Qt (the frame's cores are plain C++)"
done
for name in "${families[@]}"; do
  others=$(printf '%s|' "${families[@]}" | sed -E "s/(^|\|)$name\|/\1/")
  check "windows/$name" "app/|$programs" "the shell (a window reaches it through windows/frame/host)"
  [ -n "${others%|}" ] && check "windows/$name" "windows/(${others%|})/" "another family of windows"
  # A family's core is plain C++ below its views.
  check "windows/$name/core" "Q[A-Za-z]|windows/$name/[A-Za-z]+\.h|app/" \
    "Qt or its family's views (the core is plain C++)"
done

if [ "$status" -eq 0 ]; then echo "check-layers: every layer includes only the layers below it"; fi
exit "$status"
