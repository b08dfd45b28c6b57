#!/bin/bash
# Builds each probe of the table (target layer header builds) and checks
# that it builds exactly when it should; a refused include must fail on its
# own header, not for another reason.
#   check_probes.sh BUILD_DIR TABLE
set -u
build=$1
table=$2
failures=0
count=0
while read -r target layer header builds; do
  [ -n "$target" ] || continue
  count=$((count + 1))
  out=$(cmake --build "$build" --target "$target" 2>&1)
  status=$?
  if [ "$builds" = yes ]; then
    if [ "$status" != 0 ]; then
      echo "FAIL: $layer cannot include <$header>:"
      echo "$out" | grep -E "error" | head -n 3
      failures=$((failures + 1))
    fi
  elif [ "$status" = 0 ]; then
    echo "FAIL: $layer includes <$header>, which it may not"
    failures=$((failures + 1))
  elif ! echo "$out" | grep -qE "$header: No such file or directory|'$header' file not found"; then
    echo "FAIL: <$header> in $layer failed for another reason:"
    echo "$out" | grep -E "error" | head -n 3
    failures=$((failures + 1))
  fi
done < "$table"
[ "$count" -gt 0 ] || { echo "FAIL: no probes in $table"; exit 1; }
echo "$count includes probed, $failures wrong"
[ "$failures" = 0 ]
