#!/usr/bin/env bash
# scripts/move-old-data.sh on a build folder of an earlier version: the
# user's data in build/app/ goes to the program's own folder with the paths
# in its settings and layouts naming the new place; the build's entries stay;
# what the new folder holds already is kept; a second run, and a build folder
# whose program folder has settings already, move nothing.
set -u
SCRIPT="$(cd "$(dirname "$0")/../.." && pwd)/scripts/move-old-data.sh"
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fail=0
say() { echo "$*"; fail=1; }
expect_file() { [ -e "$1" ] || say "missing: ${1#"$DIR"/}"; }
expect_none() { [ ! -e "$1" ] || say "should not be there: ${1#"$DIR"/}"; }

# old_build NAME: a build folder NAME with the old layout's data and build entries.
old_build() {
  local B="$DIR/$1"
  mkdir -p "$B/app/CMakeFiles/korvane.dir" "$B/app/core/CMakeFiles" "$B/app/korvane_app_window_autogen" \
    "$B/app/Databases" "$B/app/Logfiles" "$B/app/Maps" "$B/korvane"
  touch "$B/app/CMakeFiles/korvane.dir/main.cpp.o" "$B/app/cmake_install.cmake" "$B/app/CTestTestfile.cmake" \
    "$B/app/core/cmake_install.cmake" "$B/app/libkorvane_app_window.a" "$B/app/korvane" "$B/app/libkorvane_calc.so"
  echo session >"$B/app/Databases/race.db"
  echo log >"$B/app/Logfiles/DebugLog.txt"
  echo map >"$B/app/Maps/course.csv"
  echo fields >"$B/app/.fields"
  printf '[Primary]\r\nPort=10030\r\n[TrackMap]\r\nPath=%s/app/Maps/\r\nfilename=%s/app/Maps/course.csv\r\n' "$B" "$B" \
    >"$B/app/korvane.ini"
  printf '[Layout]\nFile=%s/app/Maps/course.csv;%s/app/Race Road.ini\nOther=%s/application/x\n' "$B" "$B" "$B" \
    >"$B/app/Race Road.ini"
  echo new >"$B/korvane/Drivers.txt"
  echo old >"$B/app/Drivers.txt"
}

# An earlier version's build folder.
old_build first
B="$DIR/first"
bash "$SCRIPT" "$B" >/dev/null || say "the move failed"
for f in korvane.ini "Race Road.ini" .fields Databases/race.db Logfiles/DebugLog.txt Maps/course.csv; do
  expect_file "$B/korvane/$f"
  expect_none "$B/app/$f"
done
for f in CMakeFiles/korvane.dir/main.cpp.o cmake_install.cmake CTestTestfile.cmake core/cmake_install.cmake \
  libkorvane_app_window.a korvane libkorvane_calc.so korvane_app_window_autogen; do
  expect_file "$B/app/$f"
  expect_none "$B/korvane/$f"
done
[ "$(cat "$B/korvane/Drivers.txt")" = new ] || say "the program folder's own Drivers.txt was replaced"
[ "$(cat "$B/app/Drivers.txt")" = old ] || say "the old Drivers.txt was not left where it was"
[ "$(cat "$B/korvane/Databases/race.db")" = session ] || say "the session database changed in the move"
expected=$(printf '[Primary]\r\nPort=10030\r\n[TrackMap]\r\nPath=%s/korvane/Maps/\r\nfilename=%s/korvane/Maps/course.csv\r' "$B" "$B")
[ "$(cat "$B/korvane/korvane.ini")" = "$expected" ] || { say "korvane.ini after the move:"; cat -A "$B/korvane/korvane.ini"; }
expected=$(printf '[Layout]\nFile=%s/korvane/Maps/course.csv;%s/korvane/Race Road.ini\nOther=%s/application/x' "$B" "$B" "$B")
[ "$(cat "$B/korvane/Race Road.ini")" = "$expected" ] || { say "the layout after the move:"; cat "$B/korvane/Race Road.ini"; }

# A second run finds settings in the program's folder and moves nothing.
echo later >"$B/app/korvane.ini"
bash "$SCRIPT" "$B" >/dev/null || say "the second run failed"
[ "$(cat "$B/app/korvane.ini")" = later ] || say "the second run moved the old folder's settings"

# A build folder without old settings: nothing to move.
mkdir -p "$DIR/new/app/CMakeFiles"
echo x >"$DIR/new/app/notes.txt"
bash "$SCRIPT" "$DIR/new" >/dev/null || say "the run on a new build folder failed"
expect_file "$DIR/new/app/notes.txt"
expect_none "$DIR/new/korvane"

exit $fail
