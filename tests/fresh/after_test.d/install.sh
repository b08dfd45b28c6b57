#!/bin/bash
# make install from a clean clone of the commit: it builds everything it
# installs, and the prefix gets both programs, the menu entry, the icons,
# the metainfo and both manual pages.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/clone"
make -C "$work/clone" install PREFIX="$work/prefix" > "$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log"; echo "install: make install failed" >&2; exit 1; }
missing=0
for file in bin/tipsograph bin/tipsograph-report share/applications/tipsograph.desktop \
  share/icons/hicolor/256x256/apps/tipsograph.png share/icons/hicolor/scalable/apps/tipsograph.svg \
  share/man/man1/tipsograph.1.gz share/man/man1/tipsograph-report.1.gz; do
  [ -s "$work/prefix/$file" ] || { echo "install: $file is missing" >&2; missing=1; }
done
compgen -G "$work/prefix/share/metainfo/*.metainfo.xml" > /dev/null ||
  { echo "install: no metainfo" >&2; missing=1; }
[ "$missing" = 0 ]
"$work/prefix/bin/tipsograph" --version > /dev/null
"$work/prefix/bin/tipsograph-report" --log 1200/13/0 --weight 70 --sex man > /dev/null
echo "install: a fresh clone's make install put both programs and their files in place"
