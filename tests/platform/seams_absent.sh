#!/bin/bash
# The shipped programs carry none of the testing library's code: no way to
# make a thread fail, forge the trusted user, watch the platform or reset
# it. Every function the testing library defines, but for the units it puts
# in place of the platform's own (whose names the platform's library
# defines too; their state gives them away), must be missing from each
# program.
#
#   seams_absent.sh OBJECTS LIBRARY PROGRAM...
#     OBJECTS: the testing library's objects, colon-separated
#     LIBRARY: the platform's library, whose units those replace
set -u
objects=$1
library=$2
shift 2
IFS=: read -r -a files <<< "$objects"
# Functions and state by name (constants from shared headers are in both,
# so read-only data is left out).
names() {
  nm -C --defined-only "$@" | awk '$2 ~ /^[TtBbDd]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' |
    grep -E '^(platform::|\(anonymous namespace\)::)' | sed 's/ \[clone .*\]$//' | sort -u
}
replaced=$(names "$library")
forbidden=$(comm -23 <(names "${files[@]}") <(echo "$replaced"))
[ -n "$forbidden" ] || { echo "FAIL: no functions found in the testing library"; exit 1; }
status=0
for program in "$@"; do
  defined=$(nm -C --defined-only "$program" | awk '{ $1 = ""; $2 = ""; print substr($0, 3) }' | sort -u)
  found=$(comm -12 <(echo "$forbidden" | sort -u) <(echo "$defined"))
  if [ -n "$found" ]; then
    echo "FAIL: $(basename "$program") contains test code:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
done
[ "$status" = 0 ] && echo "$(echo "$forbidden" | wc -l) names of the testing library, none in: $*"
exit "$status"
