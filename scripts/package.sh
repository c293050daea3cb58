#!/bin/bash
# The Debian package of the game: a release build in FOLDER (build-deb/
# beside the source unless given), with Debian's hardening flags as
# dpkg-buildflags gives them and the launcher in /usr/games, packed by
# cpack. Prints the package's path. Other arguments go to cmake's configure
# (-DFALLDOWNS_APP_ID=..., -DFALLDOWNS_MAINTAINER=...).
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FOLDER=$(realpath -m "${1:-$ROOT/build-deb}")
shift || true
for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || {
    echo "error: $tool is not installed (it comes with ${tool/dpkg-*/dpkg-dev})." >&2
    exit 1
  }
done
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$ROOT" -B "$FOLDER" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_BINDIR=games \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$FOLDER" -j"$(nproc)" >/dev/null
rm -f "$FOLDER"/falldowns_*.deb
(cd "$FOLDER" && cpack -G DEB >/dev/null)
ls "$FOLDER"/falldowns_*.deb
