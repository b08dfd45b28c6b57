#!/bin/bash
# The Debian package for real, on a machine whose packages may be changed
# (the fresh Debian root of test-fresh, or a developer's machine as root):
# `make deb`, apt-get installs the package, the installed program starts
# headless once and a terminate request ends it the normal way (exit 0, its
# state saved), and the package is purged. Afterwards no file of the
# package is left, only the user's own data.
#
#   bash tests/install/deb_roundtrip.sh      (as root, in the checkout)
#
# The package is purged on every way out once it is installed. A machine
# that already has a tipsograph package is refused: that one is not ours to
# remove.
set -euo pipefail
cd "$(dirname "$0")/../.."

say() { printf 'deb-roundtrip: %s\n' "$*"; }
die() {
  say "FAIL: $*" >&2
  exit 1
}

[ "$(id -u)" = 0 ] || die "must run as root: it installs and removes a package"
state=$(dpkg-query -W -f='${db:Status-Status}' tipsograph 2> /dev/null || true)
case "$state" in
  "" | not-installed) ;;
  *) die "a tipsograph package is already on this machine ($state); remove it first" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/deb-roundtrip.XXXXXX")
installed=false
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null
  if $installed; then
    say "purging the package on the way out"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tipsograph > /dev/null 2>&1 ||
      dpkg --purge tipsograph > /dev/null 2>&1 || say "could not purge tipsograph"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

say "building the package"
make deb > "$work/make.log" 2>&1 || { tail -n 30 "$work/make.log"; die "make deb failed"; }
debs=(build/tipsograph_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || die "make deb left ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)

say "installing $(basename "$deb")"
installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; die "apt-get install failed"; }
[ "$(dpkg-query -W -f='${db:Status-Status}' tipsograph)" = installed ] || die "the package is not installed"
# What the package put on the machine, as dpkg knows it.
dpkg-query -L tipsograph > "$work/owned"
[ "$(command -v tipsograph)" = /usr/bin/tipsograph ] || die "tipsograph is not the installed /usr/bin/tipsograph"
out=$(tipsograph --version)
[[ "$out" == "tipsograph $version"* ]] || die "the installed program says '$out', the package is $version"

say "starting the installed program headless"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
TIPSOGRAPH_HOST=headless tipsograph > "$work/app.log" 2>&1 &
app_pid=$!
# Up once its main window is published (it then also takes the terminate
# request as its close command).
for _ in $(seq 300); do
  compgen -G "$XDG_RUNTIME_DIR/tipsograph/*" > /dev/null && break
  kill -0 "$app_pid" 2> /dev/null || break
  sleep 0.1
done
compgen -G "$XDG_RUNTIME_DIR/tipsograph/*" > /dev/null ||
  { cat "$work/app.log"; die "the installed program did not come up"; }
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || { cat "$work/app.log"; die "the program ended with $status after SIGTERM"; }
registry="$XDG_CONFIG_HOME/tipsograph/registry.reg"
grep -q 'Software\\Morvel\\Tipsograph' "$registry" 2> /dev/null || die "the program saved no state"

say "purging the package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tipsograph > "$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; die "apt-get purge failed"; }
installed=false

state=$(dpkg-query -W -f='${db:Status-Status}' tipsograph 2> /dev/null || true)
case "$state" in
  "" | not-installed) ;;
  *) die "after the purge dpkg still has tipsograph as $state" ;;
esac
left=()
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder that another package owns too stays, rightly.
  [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" > /dev/null 2>&1 && continue
  left+=("$path")
done < "$work/owned"
[ "${#left[@]}" = 0 ] || die "left behind by the purge: ${left[*]}"
# Nor anything else of its name where packages put files.
strays=$(find /usr /etc /opt /var -xdev -iname '*tipsograph*' 2> /dev/null || true)
[ -z "$strays" ] || die "left behind by the purge: $strays"
# The user's own data stays.
[ -f "$registry" ] || die "the purge removed the user's data"

say "PASSED: $(basename "$deb") installed, ran, saved and purged without a trace"
