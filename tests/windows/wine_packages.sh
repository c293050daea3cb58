#!/bin/bash
# The packages under wine64. The zip holds the game, its picture, the
# player's README and the libraries' licences; unpacked and started from
# its own folder, as a double click starts it, the game plays in the
# player's folder. The installer installs silently, with a Start-menu
# entry that starts the game in the player's folder, and its uninstaller
# removes everything but the scores.
source "$(dirname "$0")/wine_helpers.bash"
set -- "$(dirname "$0")/falldowns-wine" "$LINUX_BUILD"
source "$(dirname "$0")/../window_helpers.bash"
command -v unzip >/dev/null || skip "unzip is not installed"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_BUILD/CMakeCache.txt")
ZIP=$WINDOWS_BUILD/FALLDOWNS-$VERSION-windows-x64.zip
INSTALLER=$WINDOWS_BUILD/FALLDOWNS-$VERSION-windows-x64.exe
[ -f "$ZIP" ] && [ -f "$INSTALLER" ] || fail "no packages in $WINDOWS_BUILD (scripts/windows.sh makes them)"
DRIVE=$WINEPREFIX/drive_c
PLAYER=$DRIVE/users/$(id -un)/AppData/Local/FALLDOWNS
SETTINGS=$DRIVE/users/$(id -un)/AppData/Roaming/FALLDOWNS/falldowns.conf
MENU=$DRIVE/ProgramData/Microsoft/Windows/Start\ Menu/Programs/FALLDOWNS

# play_from WHAT COMMAND...: starts the game by COMMAND (the game itself,
# or a launcher that may end as soon as it has started it), waits for its
# window, and closes it; the game must end and save in the player's folder.
play_from() {
  local what=$1
  shift
  rm -rf "$PLAYER"
  local before
  before=$(xdotool search --name '^FALLDOWNS$' 2>/dev/null | tr '\n' ' ')
  SDL_AUDIODRIVER=dummy "$@" >"$WORK/out" 2>&1 &
  GAME=$!
  WINDOW=
  local i id
  for i in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name '^FALLDOWNS$' 2>/dev/null); do
      [[ " $before " == *" $id "* ]] || WINDOW=$id
    done
    [ -n "$WINDOW" ] && break
    sleep 0.1
  done
  [ -n "$WINDOW" ] || fail "$what: no window titled FALLDOWNS within 15 s: $(cat "$WORK/out")"
  local pid
  pid=$(xdotool getwindowpid "$WINDOW")
  sleep 0.5
  "$WM_CLOSE" "$WINDOW" || fail "$what: cannot send WM_DELETE_WINDOW"
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$what: the game did not end within 5 s of the window's closing"
  wait $GAME || fail "$what: exit code $?: $(cat "$WORK/out")"
  GAME=
  [ "$(cat "$PLAYER/high.dat" 2>/dev/null)" = $'0\r' ] || fail "$what: no high.dat in $PLAYER"
  cmp -s "$PLAYER/fall.pic" "$WINDOWS_BUILD/fall.pic" || fail "$what: no fresh fall.pic in $PLAYER"
  # The window's size beside the score, the settings in the roaming folder.
  [ -f "$PLAYER/window.conf" ] || fail "$what: the window's state is not kept in $PLAYER"
  [ -f "$SETTINGS" ] || fail "$what: no settings file at $SETTINGS"
  echo "$what: played and saved in the player's folder"
}

# The zip.
listed=$(unzip -Z1 "$ZIP" | sort | tr '\n' ' ')
top=FALLDOWNS-$VERSION-windows-x64
expected="$top/README.txt $top/fall.pic $top/falldowns.exe $top/licences/ $top/licences/SDL2.txt \
$top/licences/libpng.txt $top/licences/mingw-w64-crt-and-winpthreads.txt \
$top/licences/mingw-w64-gcc-runtime.txt $top/licences/zlib.txt "
[ "$listed" = "$expected" ] || fail "the zip holds: $listed"
unzip -q "$ZIP" -d "$WORK/unpacked"
play_from "the zip, started from its folder" \
  bash -c "cd '$WORK/unpacked/$top' && exec '$WINE' falldowns.exe"
[ ! -e "$WORK/unpacked/$top/high.dat" ] || fail "the zip's game saved beside the program"

# The installer.
"$WINE" "$INSTALLER" /S || fail "the silent install ended with $?"
for file in falldowns.exe fall.pic README.txt licences/SDL2.txt Uninstall.exe; do
  [ -f "$DRIVE/Program Files/FALLDOWNS/$file" ] || fail "the installer left out $file"
done
[ -f "$MENU/FALLDOWNS.lnk" ] || fail "no Start-menu entry: $(ls "$MENU" 2>&1)"
play_from "the Start-menu entry" "$WINE" start /unix "$MENU/FALLDOWNS.lnk"
[ ! -e "$DRIVE/Program Files/FALLDOWNS/high.dat" ] || fail "the installed game saved in Program Files"

# The uninstaller goes on in a copy of itself, and is waited for.
"$WINE" 'C:\Program Files\FALLDOWNS\Uninstall.exe' /S || fail "the silent uninstall ended with $?"
for _ in $(seq 100); do
  [ -e "$DRIVE/Program Files/FALLDOWNS" ] || [ -e "$MENU" ] || break
  sleep 0.1
done
[ ! -e "$DRIVE/Program Files/FALLDOWNS" ] || fail "left installed: $(ls -R "$DRIVE/Program Files/FALLDOWNS")"
[ ! -e "$MENU" ] || fail "the Start-menu entry is left"
"$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FALLDOWNS' >/dev/null 2>&1 &&
  fail "the uninstaller left its entry in Apps"
[ "$(cat "$PLAYER/high.dat")" = $'0\r' ] || fail "the uninstaller took the scores"
[ -f "$SETTINGS" ] || fail "the uninstaller took the settings"
echo "uninstalled: nothing left but the scores and the settings in the player's folders"
echo "passed"
