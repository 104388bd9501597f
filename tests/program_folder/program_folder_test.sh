#!/usr/bin/env bash
# The program's own folder, which is its data folder too: the program is
# where the scripts and the README start it (BUILD_DIR/korvane/korvane), the
# Calc module it loads from beside it is there when it is built, and nothing
# the build makes besides them is in it (no objects, archives, CMake files or
# generated sources), so that the program's file dialogs show the user's own
# files only.
# Usage: program_folder_test.sh BUILD_DIR PROGRAM [CALC_MODULE]
set -u
BUILD="$1" PROGRAM="$2" MODULE="${3:-}"
FOLDER="$BUILD/korvane"
fail=0
say() { echo "$*"; fail=1; }

[ "$(dirname "$PROGRAM")" = "$FOLDER" ] || say "the program is built as $PROGRAM, not in $FOLDER/"
[ -x "$FOLDER/korvane" ] || say "$FOLDER/korvane is missing"
if [ -n "$MODULE" ]; then
  [ "$(dirname "$MODULE")" = "$FOLDER" ] || say "the Calc module is built as $MODULE, not beside the program in $FOLDER/"
  [ -f "$FOLDER/libkorvane_calc.so" ] || say "$FOLDER/libkorvane_calc.so is missing"
fi

# What the build makes, anywhere in the folder (the data the program writes
# there is the user's and may be anything else).
if [ -d "$FOLDER" ]; then
  while IFS= read -r -d '' entry; do
    say "a build file in the program's folder: ${entry#"$FOLDER"/}"
  done < <(find "$FOLDER" -mindepth 1 \( -name CMakeFiles -o -name '*.o' -o -name '*.a' -o -name '*.cmake' \
    -o -name '*_autogen' -o -name '*_batches' -o -name 'build.ninja' -o -name '.ninja_*' -o -name Makefile \
    -o -name CMakeCache.txt -o -name 'compile_commands.json' \) -print0)
fi

echo "$FOLDER:"
ls -A "$FOLDER" 2>/dev/null
exit $fail
