#!/bin/bash
# Builds every probe of the table (source object layer header builds) in one
# build that goes on past failures, then checks that each built exactly when
# it should; a refused include must fail on its own header, not for another
# reason.
#   check_probes.sh BUILD_DIR TABLE
set -u
build=$1
table=$2
while read -r source object rest; do
  [ -n "$source" ] && rm -f "$object"
done < "$table"
out=$(cmake --build "$build" --target layer_probes --parallel "$(nproc)" -- -k 2>&1)
failures=0
count=0
while read -r source object layer header builds; do
  [ -n "$source" ] || continue
  count=$((count + 1))
  if [ "$builds" = yes ]; then
    if [ ! -f "$object" ]; then
      echo "FAIL: $layer cannot include <$header>:"
      echo "$out" | grep -F "$source:" | grep -E "error" | head -n 3
      failures=$((failures + 1))
    fi
  elif [ -f "$object" ]; then
    echo "FAIL: $layer includes <$header>, which it may not"
    failures=$((failures + 1))
  elif ! echo "$out" | grep -F "$source:" |
      grep -qE "$header: No such file or directory|'$header' file not found"; then
    echo "FAIL: <$header> in $layer failed for another reason:"
    echo "$out" | grep -F "$source:" | grep -E "error" | head -n 3
    failures=$((failures + 1))
  fi
done < "$table"
[ "$count" -gt 0 ] || { echo "FAIL: no probes in $table"; exit 1; }
echo "$count includes probed, $failures wrong"
[ "$failures" = 0 ]
