#!/usr/bin/env bash
# The last lines of `make test`: each tree passed or failed, and the name
# of each test that failed, from what each tree's run left in RESULTS
# (NAME.status, its exit code, and NAME.log, its output).
#
#   tests/summary.sh RESULTS NAME...
set -u
results=$1
shift
failed=0
echo
echo "=== make test: summary"
for name in "$@"; do
  status_file="$results/$name.status" log="$results/$name.log"
  if [ ! -f "$status_file" ]; then
    echo "FAILED  $name: did not reach its tests (its set-up or build failed; its output is above)"
    failed=1
    continue
  fi
  status=$(cat "$status_file")
  if [ "$status" = 0 ]; then
    echo "passed  $name"
    continue
  fi
  failed=1
  echo "FAILED  $name (exit $status)"
  # ctest's list of failed tests, the browser tests' and the Windows
  # tests' own failure lines, the fuzzer's crash.
  names=$(sed -n -e '/^The following tests FAILED:/,/^Errors while running/{s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p}' \
    -e 's/^FAILED: \(.*\)/\1/p' -e 's/^\(FAIL\|ERROR\): \(.*\)/\2/p' -e 's/^FAIL  \(.*\)/\1/p' \
    -e 's/^==[0-9]*==ERROR: \(.*\)/the fuzzer: \1/p' -e 's/^\(artifact_prefix=.*Test unit written to .*\)/\1/p' "$log" |
    sort -u)
  if [ -n "$names" ]; then
    sed 's/^/          /' <<< "$names"
  else
    echo "          (no test named; the end of its output:)"
    tail -n 5 "$log" | sed 's/^/          /'
  fi
done
if [ "$failed" = 0 ]; then
  echo "=== every tree passed"
else
  echo "=== some trees FAILED (above); each tree's whole output is further up"
fi
exit $failed
