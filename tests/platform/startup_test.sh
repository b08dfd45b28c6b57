#!/bin/bash
# The real executable's command line: --help and --version print on
# standard output and exit 0, anything else prints the usage on standard
# error and exits 2, a text that cannot be written exits 1. In no case does
# anything of the device start: the program would otherwise run on (its
# screen is the headless one here) and the configuration and runtime
# folders would not stay empty.
#
#   startup_test.sh PROGRAM VERSION
set -u
program=$1
version=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/tipsograph-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TIPSOGRAPH_HOST=headless XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

failures=0
passed=0
check() {  # check NAME STATUS STDOUT_PATTERN STDERR_PATTERN -- ARGS...
  local name=$1 want=$2 out_pattern=$3 err_pattern=$4
  shift 5
  timeout 120 "$program" "$@" > "$work/out" 2> "$work/err"
  local status=$? problem=""
  if [ "$status" != "$want" ]; then
    problem="exit status $status, not $want"
  elif ! grep -Eq -- "$out_pattern" "$work/out" && [ -n "$out_pattern" ]; then
    problem="stdout does not match /$out_pattern/"
  elif [ -z "$out_pattern" ] && [ -s "$work/out" ]; then
    problem="stdout is not empty"
  elif ! grep -Eq -- "$err_pattern" "$work/err" && [ -n "$err_pattern" ]; then
    problem="stderr does not match /$err_pattern/"
  elif [ -z "$err_pattern" ] && [ -s "$work/err" ]; then
    problem="stderr is not empty"
  elif [ -n "$(find "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" -mindepth 1)" ]; then
    problem="the device started: $(find "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" -mindepth 1)"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name: $problem"
    echo "--- stdout:"; cat "$work/out"; echo "--- stderr:"; cat "$work/err"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

v=${version//./\\.}
usage='^Usage: tipsograph \[--help \| --version\]$'
check help 0 "$usage" "" -- --help
check help-names-the-variables 0 '^  TIPSOGRAPH_SCALE=' "" -- --help
check version 0 "^tipsograph $v( \(commit [0-9a-f]{12}(, modified)?\))?$" "" -- --version
check first-option-wins 0 "$usage" "" -- --help --no-such-option
check unknown-option 2 "" "^tipsograph: unknown option '--no-such-option'$" -- --no-such-option
check usage-after-unknown 2 "" "$usage" -- --no-such-option
check short-option 2 "" "unknown option '-h'" -- -h
check option-with-value 2 "" "unknown option '--help=all'" -- --help=all
check argument 2 "" "unexpected argument 'drinks.reg'" -- drinks.reg
check empty-argument 2 "" "unexpected argument ''" -- ""
check after-double-dash 2 "" "unexpected argument '--help'" -- -- --help
check unknown-before-help 2 "" "unknown option '-x'" -- -x --help

# A full disk or a closed output is an error, said on stderr.
timeout 120 "$program" --version > /dev/full 2> "$work/err"
status=$?
if [ "$status" = 1 ] && grep -q "cannot write to standard output" "$work/err"; then
  passed=$((passed + 1))
else
  echo "FAIL full-output: status $status, stderr: $(cat "$work/err")"
  failures=$((failures + 1))
fi

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
