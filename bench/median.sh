#!/bin/bash
# Runs one benchmark program RUNS times (5 by default), each run its own
# process, and prints for every benchmark the median over the runs of its
# time and of each of its counters.
# Usage: bench/median.sh PROGRAM [benchmark arguments...]
set -euo pipefail
runs=${RUNS:-5}
program=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$runs"); do
  "$program" --benchmark_format=csv "$@" 2> /dev/null | sed -n '/^name,/,$p' >> "$out"
done
awk -F, -v program="$(basename "$program")" '
  function median(list,    n, i, j, t, v) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
      t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
    }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  /^name,/ { for (i = 1; i <= NF; ++i) column[i] = $i; width = NF; next }
  {
    name = $1; gsub(/"/, "", name)
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
    if ($9 == "true") failed[name] = 1
    for (i = 3; i <= width; ++i) {
      if (i == 4 || (i >= 5 && i <= 10) || $i == "") continue
      values[name, i] = values[name, i] " " $i
      used[name, i] = 1
    }
  }
  END {
    for (k = 1; k <= names; ++k) {
      name = order[k]
      line = sprintf("%s %s", program, name)
      if (name in failed) line = line " (failed in some run)"
      for (i = 3; i <= width; ++i) if ((name, i) in used)
        line = line sprintf("  %s=%.4g", column[i], median(values[name, i]))
      print line
    }
  }' "$out"
