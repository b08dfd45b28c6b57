#!/bin/bash
# Runs one benchmark program RUNS times (5 by default), each run its own
# process, and prints for every benchmark the median over the runs of its
# real time and of each of its counters.
# Usage: bench/median.sh PROGRAM [benchmark arguments...]
set -uo pipefail
runs=${RUNS:-5}
program=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$runs"); do
  # The JSON report has one key a line.
  "$program" --benchmark_format=json "$@" 2> /dev/null >> "$out" ||
    echo "$(basename "$program"): a run failed" >&2
done
awk -v program="$(basename "$program")" '
  function median(list,    n, i, j, t, v) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
      t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
    }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  /"benchmarks": \[/ { inside = 1; next }
  !inside { next }
  /^  \]/ { inside = 0; next }
  {
    line = $0
    sub(/^ */, "", line); sub(/,$/, "", line)
    split(line, kv, /": /)
    key = kv[1]; sub(/^"/, "", key)
    value = kv[2]
    if (key == "name") {
      name = value; gsub(/"/, "", name)
      if (!(name in seen)) { seen[name] = 1; order[++names] = name }
      next
    }
    if (key == "error_occurred" && value == "true") { failed[name] = 1; next }
    if (key ~ /^(iterations|cpu_time|family_index|per_family_instance_index|repetitions|repetition_index|threads)$/) next
    if (value !~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/) next
    if (!((name, key) in used)) { used[name, key] = 1; keys[name] = keys[name] " " key }
    values[name, key] = values[name, key] " " value
    count[name, key]++
  }
  END {
    for (k = 1; k <= names; ++k) {
      name = order[k]
      line = sprintf("%s %s", program, name)
      if (name in failed) line = line " (failed in some run)"
      n = split(keys[name], list, " ")
      for (i = 1; i <= n; ++i)
        line = line sprintf("  %s=%.4g", list[i], median(values[name, list[i]]))
      print line "  (runs: " count[name, list[1]] ")"
    }
  }' "$out"
