#!/usr/bin/env bash
# Runs a command again and again, optionally on a loaded machine, and says
# how many runs passed: the check that a test passes on a busy machine and
# not only on an idle one.
#
#   tests/stress/repeat.sh [-n RUNS] [-b BUSY] [-s SUITES] [-o LOGS] [--ci | -- COMMAND...]
#
#   -n RUNS    how many runs (5)
#   -b BUSY    busy processes per core beside the runs (0): each spins on
#              one core for as long as the runs last
#   -s SUITES  whole suites beside the runs (0): each a clean clone of HEAD
#              running `make test` again and again
#   -o LOGS    the folder for each run's output (a new temporary one);
#              a passed run's log is removed, a failed one's is kept
#   --ci       each run is CI's: a clean clone of HEAD running `bash .ci/run`
#
# Examples:
#   tests/stress/repeat.sh -n 50 -b 3 -- ctest --test-dir build-asan -R ExitSave
#   tests/stress/repeat.sh -n 5 -b 3 --ci
set -uo pipefail

runs=5 busy=0 suites=0 logs="" ci=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -b) busy=$2; shift 2 ;;
    -s) suites=$2; shift 2 ;;
    -o) logs=$2; shift 2 ;;
    --ci) ci=1; shift ;;
    --) shift; break ;;
    *) echo "repeat.sh: unknown argument '$1' (see the comment at the top)" >&2; exit 2 ;;
  esac
done
if [ "$ci" = 0 ] && [ $# = 0 ]; then
  echo "repeat.sh: give a command after --, or --ci" >&2
  exit 2
fi
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
[ -n "$logs" ] || logs=$(mktemp -d "${TMPDIR:-/tmp}/tipsograph-repeat.XXXXXX")
mkdir -p "$logs"
# Others may enter the clones, as they may a checkout anywhere: a test's
# throwaway user runs the programs built there.
work=$(mktemp -d "${TMPDIR:-/tmp}/tipsograph-repeat-clones.XXXXXX")
chmod 0755 "$work"

# Each thing started beside the runs, and each run, is a job of its own
# process group (job control), ended with the script however it ends.
# They stay in this script's session: where the kernel shares the
# processor among sessions first (its autogroups), a spinner in a session
# of its own takes as much as the whole of a run, and 45 of them would
# leave the run a 46th of the machine, not a run among three busy
# processes a core. A suite beside is another engineer's work, in a
# session of its own.
set -m
beside=()
current=""
finish() {
  for pid in "${beside[@]}" $current; do kill -TERM -- "-$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

spinners=$((busy * $(nproc)))
for _ in $(seq "$spinners"); do
  bash -c 'while :; do :; done' &
  beside+=($!)
done
for s in $(seq "$suites"); do
  git clone -q "$root" "$work/beside-$s"
  setsid bash -c "cd '$work/beside-$s' && while :; do make test > /dev/null 2>&1; done" &
  beside+=($!)
done
[ "${#beside[@]}" = 0 ] || echo "beside the runs: $spinners busy processes, $suites suites"

passed=0
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  start=$(date +%s)
  # In the background and waited for, so that a signal to the script ends
  # the run at once, not once it is over.
  if [ "$ci" = 1 ]; then
    rm -rf "$work/ci" && git clone -q "$root" "$work/ci"
    (cd "$work/ci" && bash .ci/run) > "$log" 2>&1 &
  else
    (cd "$root" && "$@") > "$log" 2>&1 &
  fi
  current=$!
  wait "$current"
  rc=$?
  current=""
  took=$(($(date +%s) - start))
  if [ "$rc" = 0 ]; then
    passed=$((passed + 1))
    rm -f "$log"
    echo "run $run: passed in ${took} s"
  else
    echo "run $run: FAILED (exit $rc) in ${took} s; its output: $log"
    tail -n 15 "$log" | sed 's/^/    /'
  fi
done
echo "$passed of $runs runs passed"
[ "$passed" = "$runs" ] && rmdir "$logs" 2> /dev/null
[ "$passed" = "$runs" ]
