#!/bin/bash
# cpack makes a Debian package of the game that holds every installed file
# in its place, with the fields a package needs; unpacked into a scratch
# root, its launcher starts the game.
source "$(dirname "$0")/installed_helpers.bash"
need cpack
need dpkg-deb
need dpkg-shlibdeps

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.log")"
DEB=$(ls "$WORK"/package/falldowns_*.deb 2>/dev/null)
[ "$(wc -w <<<"$DEB")" = 1 ] || fail "cpack made no one package: $(ls "$WORK/package")"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = falldowns ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION-1" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for library in libsdl2-2.0-0 libpng16-16 libstdc++6 libc6; do
  [[ ", $depends" == *", $library "* || ", $depends" == *", ${library}t64 "* ]] ||
    fail "Depends lacks $library: $depends"
done
[ "$(field Description | wc -L)" -le 80 ] || fail "the description has lines over 80 columns"
echo "fields: $(field Package) $(field Version), $(field Section); Depends: $depends"

# Every file in its place, owned by root, the programs executable, the game
# stripped of its debugging information.
dpkg-deb -c "$DEB" >"$WORK/contents"
expected=(
  "-rwxr-xr-x ./usr/bin/falldowns"
  "-rwxr-xr-x ./usr/libexec/falldowns/falldowns"
  "-rw-r--r-- ./usr/share/falldowns/fall.pic"
  "-rw-r--r-- ./usr/share/man/man6/falldowns.6.gz"
  "-rw-r--r-- ./usr/share/applications/$APP_ID.desktop"
  "-rw-r--r-- ./usr/share/metainfo/$APP_ID.metainfo.xml"
  "-rw-r--r-- ./usr/share/doc/falldowns/README.md"
)
for size in 16 24 32 48 64 128 256; do
  expected+=("-rw-r--r-- ./usr/share/icons/hicolor/${size}x$size/apps/falldowns.png")
done
awk '$1 !~ /^d/ { print $1, $6 }' "$WORK/contents" | sort >"$WORK/files"
printf '%s\n' "${expected[@]}" | sort | diff - "$WORK/files" >"$WORK/diff" ||
  fail "the package's files differ from the expected ones (< expected, > found): $(cat "$WORK/diff")"
awk '$2 != "root/root" { print }' "$WORK/contents" | grep . && fail "files not owned by root"
echo "contents: ${#expected[@]} files in their places"

ROOT=$WORK/root
dpkg -x "$DEB" "$ROOT" || fail "dpkg -x"
need file
file -b "$ROOT/usr/libexec/falldowns/falldowns" | grep -q ', stripped' ||
  fail "the game is not stripped: $(file -b "$ROOT/usr/libexec/falldowns/falldowns")"
cmp -s "$BUILD/fall.pic" "$ROOT/usr/share/falldowns/fall.pic" || fail "the package's fall.pic differs"
# The metadata and the desktop entry it launches, as a software centre
# finds them together.
need appstreamcli
appstreamcli validate-tree --no-net "$ROOT" >"$WORK/appstream.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$WORK/appstream.log")"
out=$("$ROOT/usr/bin/falldowns" --version) && [ "$out" = "falldowns $VERSION" ] ||
  fail "--version from the unpacked root said '$out'"
check_first_game "$ROOT/usr/bin/falldowns" "$ROOT/usr/share/falldowns/fall.pic" "unpacked package"
echo "passed"
