#!/bin/sh
# The compiler launcher of the precompiled headers: removes the header's
# previous output, then runs the rest of the command (the compiler cache and
# the compiler). The compiler cache takes a compile whose -include names a
# header with a .gch beside it for one that uses that .gch, and hashes it in:
# a header rebuilt over its previous output would be cached under a key no
# fresh build folder makes, and fresh folders would compile it again, to a file
# that differs in its bytes, so that none of the test sources after it would
# hit either.
for arg in "$@"; do
  if [ "$previous" = "-o" ]; then
    case "$arg" in *.gch | *.pch) rm -f "$arg" ;; esac
  fi
  previous="$arg"
done
exec "$@"
