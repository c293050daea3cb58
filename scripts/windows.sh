#!/usr/bin/env bash
# Builds the game for 64-bit Windows into build-windows/, from this machine:
# installs what is missing (Debian's MinGW-w64 compilers, wine64, NSIS),
# cross-builds SDL2, libpng and zlib from Debian's own source packages into
# build-windows/libraries/ (once: kept while their versions stay), then the
# game and its tests, and packs the portable zip and the installer.
#   scripts/windows.sh            build and pack
#   scripts/windows.sh --no-pack  build only
# build-windows/falldowns.exe is the game.
set -e
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/setup.sh"
PACK=1
for arg in "$@"; do
  case "$arg" in
    --no-pack) PACK=0 ;;
    *)
      echo "usage: scripts/windows.sh [--no-pack]" >&2
      exit 64
      ;;
  esac
done

BUILD="$ROOT/build-windows"
LIBRARIES="$BUILD/libraries"
PREFIX="$LIBRARIES/prefix"
TOOLCHAIN="$ROOT/dist/windows/toolchain.cmake"
HOST=x86_64-w64-mingw32
JOBS="${JOBS:-$(nproc)}"

need_packages "${WINDOWS_PACKAGES[@]}"

# apt-get source needs a deb-src line for each deb line: the same mirror,
# suites and components, in the same form (one-line or deb822).
need_source_lines() {
  local sources=/etc/apt/sources.list.d/falldowns-deb-src.sources
  local lines=/etc/apt/sources.list.d/falldowns-deb-src.list
  if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
    return 0
  fi
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Adding deb-src lines beside the deb lines, for apt-get source"
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && [ "$file" != "$lines" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$file"
  done | sort -u | "${sudo[@]}" tee "$lines" >/dev/null
  [ -s "$lines" ] || "${sudo[@]}" rm -f "$lines"
  # deb822: each stanza whose Types has deb, again with Types: deb-src.
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && [ "$file" != "$sources" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && !/(^|\n)Enabled:[[:space:]]*no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
  done | "${sudo[@]}" tee "$sources" >/dev/null
  [ -s "$sources" ] || "${sudo[@]}" rm -f "$sources"
  "${sudo[@]}" apt-get update -qq || {
    echo "error: apt-get update failed after adding the deb-src lines." >&2
    exit 1
  }
}

# The libraries the game links, each from Debian's source package of the
# version this machine's Debian has, cross-built once into $PREFIX.
SOURCE_PACKAGES=(zlib libpng1.6 libsdl2)
library_versions() {  # what apt offers; the build is made again when it changes
  local package
  for package in "${SOURCE_PACKAGES[@]}"; do
    apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -rVu | head -n 1 |
      sed "s/^/$package /"
  done
}

source_dir() {  # the unpacked tree of source package $1
  find "$LIBRARIES/source" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

build_libraries() {
  need_source_lines
  local versions
  versions="$(library_versions)"
  if [ -f "$PREFIX/versions" ] && [ "$(cat "$PREFIX/versions")" = "$versions" ]; then
    return 0
  fi
  [ "$(echo "$versions" | wc -l)" -eq ${#SOURCE_PACKAGES[@]} ] || {
    echo "error: apt-cache knows no source of ${SOURCE_PACKAGES[*]}; see the deb-src lines." >&2
    exit 1
  }
  echo "Cross-building ${SOURCE_PACKAGES[*]} from Debian's sources (once)"
  rm -rf "$LIBRARIES"
  mkdir -p "$LIBRARIES/source" "$PREFIX"
  # The newest version the mirror still holds: a mirror may list a
  # security update whose source it does not carry.
  local package version fetched
  for package in "${SOURCE_PACKAGES[@]}"; do
    fetched=
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rVu); do
      if (cd "$LIBRARIES/source" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        fetched=$version
        echo "$package $version" >>"$LIBRARIES/fetched"
        break
      fi
    done
    [ -n "$fetched" ] || {
      echo "error: apt-get source $package failed for every version apt-cache lists." >&2
      exit 1
    }
  done
  local zlib png sdl log="$LIBRARIES/build.log"
  zlib="$(source_dir zlib)"
  png="$(source_dir libpng1.6)"
  sdl="$(source_dir libsdl2)"
  {
    cmake -S "$zlib" -B "$LIBRARIES/build-zlib" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DFALLDOWNS_LIBRARIES="$PREFIX" -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$LIBRARIES/build-zlib" -j"$JOBS" --target zlibstatic &&
      mkdir -p "$PREFIX/include" "$PREFIX/lib" "$PREFIX/licenses" &&
      cp "$zlib/zlib.h" "$LIBRARIES/build-zlib/zconf.h" "$PREFIX/include/" &&
      cp "$LIBRARIES/build-zlib/libzlibstatic.a" "$PREFIX/lib/libz.a" &&
      cp "$zlib/LICENSE" "$PREFIX/licenses/zlib.txt" &&
      cmake -S "$png" -B "$LIBRARIES/build-png" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DFALLDOWNS_LIBRARIES="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT="$PREFIX" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" &&
      cmake --build "$LIBRARIES/build-png" -j"$JOBS" &&
      cmake --install "$LIBRARIES/build-png" &&
      cp "$png/LICENSE" "$PREFIX/licenses/libpng.txt" &&
      cmake -S "$sdl" -B "$LIBRARIES/build-sdl" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DFALLDOWNS_LIBRARIES="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF &&
      cmake --build "$LIBRARIES/build-sdl" -j"$JOBS" &&
      cmake --install "$LIBRARIES/build-sdl" &&
      cp "$sdl/LICENSE.txt" "$PREFIX/licenses/SDL2.txt"
  } >"$log" 2>&1 || {
    tail -n 30 "$log" >&2
    echo "error: cross-building the libraries failed (all of it in $log)." >&2
    exit 1
  }
  echo "$versions" >"$PREFIX/versions"
}

build_libraries
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DFALLDOWNS_LIBRARIES="$PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="${WITH_TESTS:-ON}" >/dev/null &&
  cmake --build "$BUILD" -j"$JOBS" || {
  echo "error: the Windows build in build-windows failed (see the messages above)." >&2
  exit 1
}
if [ "$PACK" = 1 ]; then
  (cd "$BUILD" && cpack -G "ZIP;NSIS" >cpack.log 2>&1) || {
    tail -n 30 "$BUILD/cpack.log" >&2
    echo "error: packing failed (all of it in build-windows/cpack.log)." >&2
    exit 1
  }
  ls "$BUILD"/FALLDOWNS-*.zip "$BUILD"/FALLDOWNS-*.exe
fi
