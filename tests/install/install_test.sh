#!/bin/bash
# The install rules, run into a temporary prefix: every file lands where
# the desktop looks for it and nothing else is installed, the desktop entry
# and the metainfo validate and point at files that are there, the icons
# are the artwork generator's at each of its sizes, the scalable icon draws
# like the pixel ones, every version shown is the project's, and the
# installed program's window has the class that the entry names.
#
#   install_test.sh BUILD_DIR VERSION ICON_DIR APP_ID   (exit 77: a tool is missing)
set -u
build=$1
version=$2
icons=$3
app_id=$4

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
e2e_require xprop desktop-file-validate appstreamcli rsvg-convert compare file gzip
e2e_start

prefix="$work/prefix"
env -u DESTDIR cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
  fail "cmake --install failed"

# What the desktop expects, relative to the prefix.
desktop=share/applications/tipsograph.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
manual=share/man/man1/tipsograph.1.gz
expected=(
  bin/tipsograph
  "$desktop"
  "$metainfo"
  share/icons/hicolor/scalable/apps/tipsograph.svg
  "$manual"
  share/doc/tipsograph/copyright
  share/doc/tipsograph/changelog.gz
)

# The icons: one for each size the generator draws, byte for byte its own,
# and at least the window icon's sizes and the three larger ones.
sizes=()
for png in "$icons"/tipsograph-*.png; do
  [ -f "$png" ] || fail "the generator drew no icon in $icons"
  size=${png##*-}
  size=${size%.png}
  sizes+=("$size")
  installed=share/icons/hicolor/${size}x${size}/apps/tipsograph.png
  expected+=("$installed")
  [ -f "$prefix/$installed" ] || fail "$installed is not installed"
  cmp -s "$png" "$prefix/$installed" || fail "$installed is not the generator's icon"
  file -b "$prefix/$installed" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "$installed is not a $size x $size PNG with alpha: $(file -b "$prefix/$installed")"
done
for size in 16 32 48 64 128 256; do
  [[ " ${sizes[*]} " == *" $size "* ]] || fail "no ${size}x$size icon"
done

for path in "${expected[@]}"; do
  [ -f "$prefix/$path" ] || fail "$path is not installed"
done
[ -x "$prefix/bin/tipsograph" ] || fail "bin/tipsograph is not executable"

# Nothing else, but other programs and their manual pages.
while IFS= read -r path; do
  [[ " ${expected[*]} " == *" $path "* ]] && continue
  case "$path" in
    bin/*) [ -x "$prefix/$path" ] && continue ;;
    share/man/man1/*.1.gz) gzip -t "$prefix/$path" && continue ;;
  esac
  fail "$path is installed but nothing expects it"
done < <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)

# The desktop entry: valid, its command and its icon installed, its window
# class the one the program's window gets.
desktop-file-validate "$prefix/$desktop" > "$work/desktop.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/desktop.log")"
[ -s "$work/desktop.log" ] && fail "desktop-file-validate: $(cat "$work/desktop.log")"
entry() { sed -n "s/^$1=//p" "$prefix/$desktop" | head -n 1; }
exec_command=$(entry Exec)
[ "$exec_command" = tipsograph ] || fail "Exec is '$exec_command'"
[ -x "$prefix/bin/$exec_command" ] || fail "Exec names $exec_command, which is not installed"
icon=$(entry Icon)
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon names $icon, which has no icon"
wm_class=$(entry StartupWMClass)
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"

# The metainfo: valid alone and with the tree it describes, and naming the
# entry, the command and the project's version.
appstreamcli validate --no-net "$prefix/$metainfo" > "$work/metainfo.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/metainfo.log")"
appstreamcli validate-tree --no-net "$prefix" > "$work/tree.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/tree.log")"
grep -q "<id>$app_id</id>" "$prefix/$metainfo" || fail "the metainfo's id is not $app_id"
grep -q '<launchable type="desktop-id">tipsograph.desktop</launchable>' "$prefix/$metainfo" ||
  fail "the metainfo does not launch tipsograph.desktop"
grep -q '<binary>tipsograph</binary>' "$prefix/$metainfo" || fail "the metainfo provides no tipsograph"
grep -q "<release version=\"$version\"" "$prefix/$metainfo" || fail "the metainfo's release is not $version"

# One version everywhere.
out=$("$prefix/bin/tipsograph" --version) || fail "--version failed"
[[ "$out" =~ ^tipsograph\ ${version//./\\.}(\ \(commit\ [0-9a-f]{12}(,\ modified)?\))?$ ]] ||
  fail "--version said '$out'"
gzip -t "$prefix/$manual" || fail "the manual page is not a valid gzip file"
zcat "$prefix/$manual" | head -n 1 | grep -q "\"Tipsograph $version\"" ||
  fail "the manual page's header is not of version $version"
zcat "$prefix/share/doc/tipsograph/changelog.gz" | head -n 1 | grep -q "^tipsograph ($version) " ||
  fail "the changelog's last entry is not version $version"
if command -v man > /dev/null; then
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/$manual" \
    > /dev/null 2> "$work/man.log" || fail "man could not format the page"
  [ -s "$work/man.log" ] && fail "the manual page has warnings: $(cat "$work/man.log")"
fi

# The scalable icon is the same picture: drawn by the desktop's SVG
# renderer at 256 pixels, it matches the generator's 256-pixel icon up to
# the anti-aliasing of the edges.
rsvg-convert -w 256 -h 256 "$prefix/share/icons/hicolor/scalable/apps/tipsograph.svg" \
  -o "$work/svg256.png" || fail "rsvg-convert cannot draw the SVG icon"
rmse=$(compare -metric RMSE "$prefix/share/icons/hicolor/256x256/apps/tipsograph.png" \
  "$work/svg256.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
[ -n "$rmse" ] || fail "compare gave no figure"
awk -v e="$rmse" 'BEGIN { exit !(e < 0.03) }' || fail "the SVG icon differs from the PNG (RMSE $rmse)"

# The installed program in the X server: its window's class is the entry's,
# and a terminate request ends it the normal way, saving its state.
app="$prefix/bin/tipsograph"
e2e_launch 1
wid=$(e2e_window) || fail "the installed program showed no window"
class=$(xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)", "\([^"]*\)"$/\2/p')
[ "$class" = "$wm_class" ] || fail "the window's class is '$class', the entry says '$wm_class'"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
[ "$status" = 0 ] || fail "the program ended with $status after SIGTERM"
[ -f "$registry" ] || fail "the program saved no registry file"
echo "installed into a prefix: ${#expected[@]} files, all in place"
