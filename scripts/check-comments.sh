#!/usr/bin/env bash
# A comment says what the code below it does. A bare number ("// 3.",
# "// 3. - 6.", "// 2., 4.", "/* 7. */"), alone or leading a fragment, says
# nothing to a reader of the code: lists every such comment in the product
# and test sources and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=()
for f in common platform model store feeds app windows tools bench fuzz tests; do
  [ -d "$f" ] && folders+=("$f")
done

# A line or block comment that opens with a number and a full stop, followed
# by a blank, a range or list mark, or nothing ("1.5 times" is not one).
pattern='(//|/\*)[[:space:]]*[0-9]+\.([[:space:]]|[-,:*]|$)'
found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
  "$pattern" "${folders[@]}" || true)

status=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  [ "$status" -eq 1 ] || echo "check-comments: comments that open with a step number (say what the code does instead):"
  echo "  $line"
  status=1
done <<<"$found"

if [ "$status" -eq 0 ]; then echo "check-comments: no comment is a bare step number"; fi
exit "$status"
