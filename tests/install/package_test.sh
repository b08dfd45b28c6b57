#!/bin/bash
# The Debian package, built by CPack into a temporary folder: named and
# versioned as the project, its dependencies computed from the binary, the
# same files as an install under /usr with the binary stripped, and no
# error from lintian.
#
#   package_test.sh BUILD_DIR VERSION   (exit 77: a tool is missing)
set -u
build=$1
version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tipsograph-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb="$work/out/tipsograph_${version}_$arch.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tipsograph ] || fail "the package is named '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "the package is for '$(field Architecture)'"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libgif7 libpng16-16 libstdc++6; do
  [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

# The package holds what an install under /usr holds, nothing more or less.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
  fail "cmake --install failed"
(cd "$work/root" && find . -type f | sed 's|^\.||' | sort) > "$work/installed"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\.||' | sort > "$work/packaged"
diff "$work/installed" "$work/packaged" > "$work/diff" ||
  fail "the package and the install differ: $(cat "$work/diff")"
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
file -b "$work/unpacked/usr/bin/tipsograph" | grep -q ", stripped" ||
  fail "the packaged program is not stripped"

lintian --allow-root --fail-on error "$deb" > "$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"
[ -s "$work/lintian.log" ] && cat "$work/lintian.log"
echo "$(basename "$deb"): $(field Depends)"
