#!/usr/bin/env bash
# Moves the data a build folder of an earlier version kept in BUILD_DIR/app/,
# among the build's objects (the settings, the session databases, the log
# files, the maps, the layouts), into the program's own folder
# BUILD_DIR/korvane/, once: when the old folder holds settings and the new one
# none yet. The build's own entries stay where they are (its CMake files,
# archives, generated sources and the folders of the libraries below it); an
# entry the new folder holds already is kept, and its namesake left in the old
# folder. A path in a moved settings or layout file (*.ini) that named the old
# folder names the new one.
# Usage: move-old-data.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
OLD="$BUILD/app" NEW="$BUILD/korvane"
[ -f "$OLD/korvane.ini" ] && [ ! -e "$NEW/korvane.ini" ] || exit 0
mkdir -p "$NEW"
shopt -s nullglob dotglob
moved=()
for entry in "$OLD"/*; do
  name=${entry##*/}
  case "$name" in
    CMakeFiles | *.cmake | *_autogen | *_batches | lib*.a | korvane | libkorvane_calc.so) continue ;;
  esac
  if [ -d "$entry" ] && [ -e "$entry/cmake_install.cmake" ]; then continue; fi
  if [ -e "$NEW/$name" ] || [ -L "$NEW/$name" ]; then continue; fi
  mv "$entry" "$NEW/"
  moved+=("$name")
done
for name in "${moved[@]}"; do
  case "$name" in *.ini | *.INI) ;; *) continue ;; esac
  [ -f "$NEW/$name" ] || continue
  awk -v O="$OLD/" -v N="$NEW/" '{
    out = ""
    while ((i = index($0, O)) > 0) { out = out substr($0, 1, i - 1) N; $0 = substr($0, i + length(O)) }
    print out $0
  }' "$NEW/$name" >"$NEW/$name.tmp" && mv -f "$NEW/$name.tmp" "$NEW/$name"
done
echo "The data kept in $OLD/ (settings, sessions, logs, maps, layouts) is now in $NEW/, the program's own folder."
