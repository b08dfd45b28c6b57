#!/bin/bash
# The proof that the README's set-up is complete: the whole `make test` of
# the current commit on a minimal Debian 12 (debootstrap's minbase, plus make
# and git), with nothing of this machine's installs.
#
#   test_fresh.sh [BUILD_DIR]     (root only)
#
# The base system is made once from the machine's own configured Debian
# mirror and kept as a tarball in BUILD_DIR/fresh; every run unpacks it into
# a new root, clones the commit into it and runs the suite there. Changes
# that are not committed are not tested: the clone is of HEAD.
set -euo pipefail

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
build=$(realpath -m "${1:-$top/build}")
fresh="$build/fresh"
base="$fresh/bookworm-minbase.tar.gz"
root="$fresh/root"
suite=bookworm

say() { printf 'test-fresh: %s\n' "$*"; }
die() { say "$*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || die "must run as root (it makes a Debian root with debootstrap and chroots into it)"
command -v debootstrap > /dev/null || die "debootstrap is missing (make test-fresh installs it)"

# The first http(s) URI that the machine's apt sources give for the
# distribution itself, from either source format.
mirror() {
  local uri
  uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i } /^Suites:/ { exit }' \
    /etc/apt/sources.list.d/*.sources 2> /dev/null | grep -E '^https?://' | grep -v -- '-security' | head -n 1)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) { print $i; break } }' \
      /etc/apt/sources.list | grep -v -- '-security' | head -n 1)
  fi
  [ -n "$uri" ] || die "no Debian mirror in the apt sources of this machine"
  echo "$uri"
}

mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    m=${mounted[i]}
    umount -R "$m" 2> /dev/null || umount -l -R "$m" 2> /dev/null || true
  done
}
trap cleanup EXIT

# Removes a root only when nothing is mounted under it any more: a bound
# /dev or /proc must never be deleted through.
remove_root() {
  if awk -v r="$1" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    die "something is still mounted under $1; not removing it"
  fi
  rm -rf "$1"
}

bind() {  # bind SOURCE TARGET: recursive, undone on exit
  mkdir -p "$2"
  mount --rbind "$1" "$2"
  mount --make-rslave "$2"
  mounted+=("$2")
}

mkdir -p "$fresh"
if [ ! -s "$base" ]; then
  url=$(mirror)
  say "making the base system from the machine's mirror (once; it is kept in $base)"
  rm -rf "$fresh/base"
  debootstrap --variant=minbase --include=make,git "$suite" "$fresh/base" "$url" > "$fresh/debootstrap.log" 2>&1 ||
    { tail -n 30 "$fresh/debootstrap.log"; die "debootstrap failed"; }
  # The machine's own package sources (updates and security included) and
  # its apt acquisition settings, as a new machine of this kind has them.
  rm -f "$fresh/base/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/*.sources "$fresh/base/etc/apt/sources.list.d/" 2> /dev/null || true
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$fresh/base/etc/apt/"
  for conf in /etc/apt/apt.conf.d/*; do
    grep -q '^Acquire::' "$conf" 2> /dev/null && cp "$conf" "$fresh/base/etc/apt/apt.conf.d/"
  done
  rm -rf "$fresh/base/var/cache/apt/archives/"*.deb
  tar -C "$fresh/base" -czf "$base.part" .
  mv "$base.part" "$base"
  rm -rf "$fresh/base"
else
  say "using the base system kept in $base"
fi

start=$(date +%s)
remove_root "$root"
mkdir -p "$root"
tar -C "$root" -xzf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Every installed Debian names localhost in /etc/hosts; debootstrap leaves
# it out (the browser's driver reaches its browser by that name).
[ -f "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' > "$root/etc/hosts"

commit=$(git -C "$top" rev-parse HEAD)
git clone -q --no-hardlinks "$top" "$root/srv/tipsograph"
git -C "$root/srv/tipsograph" checkout -q "$commit"
# The tree is read beside its shared documents, as in CI.
[ -d "$top/../shared" ] && cp -r "$top/../shared" "$root/srv/shared"

bind /proc "$root/proc"
bind /sys "$root/sys"
bind /dev "$root/dev"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /srv/tipsograph && $1"
}
# Each step's time, for the report at the end.
steps=()
timed() {  # timed NAME COMMAND
  local began=$(date +%s) code=0
  in_root "$2" || code=$?
  steps+=("$1 $(($(date +%s) - began)) s")
  return "$code"
}

say "running make test on commit ${commit:0:12} in a fresh Debian $suite"
status=0
# The packages first, on their own, so that their time shows apart from
# the suite's; make test finds them installed.
timed "packages" "make setup" || status=$?
[ "$status" = 0 ] && { timed "make test" "make test ${JOBS:+JOBS=$JOBS}" || status=$?; }

# Extra checks a fresh machine can make once the suite has passed: each is
# a script run in the same root, in the checkout.
if [ "$status" = 0 ]; then
  for check in "$top"/tests/fresh/after_test.d/*.sh; do
    [ -f "$check" ] || continue
    name=$(basename "$check")
    say "running $name"
    timed "$name" "bash tests/fresh/after_test.d/$name" || { status=$?; break; }
  done
fi

cleanup
mounted=()
took=$(($(date +%s) - start))
for step in "${steps[@]}"; do say "  $step"; done
if [ "$status" = 0 ]; then
  say "PASSED in $((took / 60)) min $((took % 60)) s"
  remove_root "$root"
else
  say "FAILED (status $status) after $((took / 60)) min $((took % 60)) s; the root is kept in $root"
fi
exit "$status"
