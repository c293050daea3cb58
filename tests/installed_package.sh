#!/bin/bash
# The packaging recipe (scripts/package.sh) makes a Debian package of the
# game that lintian accepts, pedantic, and that holds every installed file
# in its place, with the fields a package needs; unpacked into a scratch
# root, its launcher starts the game.
source "$(dirname "$0")/installed_helpers.bash"
need cpack
need dpkg-deb
need dpkg-shlibdeps
need lintian

# Its own release build beside the tests' one, kept for the next run.
PACKAGE_BUILD=$BUILD/package
DEB=$("$(dirname "$0")/../scripts/package.sh" "$PACKAGE_BUILD" 2>"$WORK/package.log") ||
  fail "scripts/package.sh: $(cat "$WORK/package.log")"
[ "$(wc -w <<<"$DEB")" = 1 ] && [ -f "$DEB" ] || fail "the recipe made no one package: $DEB"

# Every error, warning and pedantic note lintian knows, none overridden.
lintian -I -E --pedantic --no-override "$DEB" >"$WORK/lintian" 2>"$WORK/lintian.err" ||
  fail "lintian failed: $(cat "$WORK/lintian.err")"
[ ! -s "$WORK/lintian" ] || fail "lintian: $(cat "$WORK/lintian")"
echo "lintian: clean"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = falldowns ] || fail "Package: $(field Package)"
# Made by the project itself, the package's version is the game's, and its
# changelog's newest entry is that version.
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), the game's: $VERSION"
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
  "-rwxr-xr-x ./usr/games/falldowns"
  "-rwxr-xr-x ./usr/libexec/falldowns/falldowns"
  "-rw-r--r-- ./usr/share/falldowns/fall.pic"
  "-rw-r--r-- ./usr/share/man/man6/falldowns.6.gz"
  "-rw-r--r-- ./usr/share/applications/$APP_ID.desktop"
  "-rw-r--r-- ./usr/share/metainfo/$APP_ID.metainfo.xml"
  "-rw-r--r-- ./usr/share/doc/falldowns/README.md"
  "-rw-r--r-- ./usr/share/doc/falldowns/changelog.gz"
  "-rw-r--r-- ./usr/share/doc/falldowns/copyright"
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
cmp -s "$PACKAGE_BUILD/fall.pic" "$ROOT/usr/share/falldowns/fall.pic" || fail "the package's fall.pic differs"
# The metadata and the desktop entry it launches, as a software centre
# finds them together.
need appstreamcli
appstreamcli validate-tree --no-net "$ROOT" >"$WORK/appstream.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$WORK/appstream.log")"
changelog=$(dpkg-parsechangelog -l "$ROOT/usr/share/doc/falldowns/changelog.gz" -S Version)
[ "$changelog" = "$VERSION" ] || fail "the changelog's newest entry is $changelog, the game is $VERSION"
out=$("$ROOT/usr/games/falldowns" --version) && [ "$out" = "falldowns $VERSION" ] ||
  fail "--version from the unpacked root said '$out'"
check_first_game "$ROOT/usr/games/falldowns" "$ROOT/usr/share/falldowns/fall.pic" "unpacked package"
echo "passed"
