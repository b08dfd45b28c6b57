#!/bin/bash
# giflib's C sources for the WebAssembly build: Debian ships giflib only as
# native libraries, so its source package is fetched with a private apt
# configuration made from the machine's own package sources (the system's
# configuration and lists are not touched) and unpacked into OUT/giflib.
#
#   giflib_source.sh OUT
set -euo pipefail
out=$(realpath -m "$1")
[ -f "$out/giflib/dgif_lib.c" ] && exit 0
mkdir -p "$out/apt/sources" "$out/apt/lists/partial" "$out/fetch"
: > "$out/apt/none.list"
found=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" > "$out/apt/sources/$(basename "$f")"
  found=1
done
if [ -f /etc/apt/sources.list ]; then
  grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$out/apt/sources/list.list" || true
  [ -s "$out/apt/sources/list.list" ] && found=1
fi
[ "$found" = 1 ] || { echo "giflib_source.sh: no apt sources to derive source lines from" >&2; exit 1; }
opts=(-o Dir::Etc::SourceParts="$out/apt/sources" -o Dir::Etc::SourceList="$out/apt/none.list"
      -o Dir::State::Lists="$out/apt/lists" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${opts[@]}" update -qq
(cd "$out/fetch" && apt-get "${opts[@]}" source --download-only -qq giflib)
rm -rf "$out/giflib.tmp" && mkdir -p "$out/giflib.tmp"
tar -xf "$(ls "$out"/fetch/giflib_*.orig.tar.* | head -1)" -C "$out/giflib.tmp" --strip-components=1
rm -rf "$out/apt/lists"
mv "$out/giflib.tmp" "$out/giflib"
