# Shared by the tests of the Windows build under wine64: the prefix, the
# virtual X server and wineserver that wine_start.sh made for the whole run
# (a CTest fixture), and the game's exe run through wine64. Sourced with the
# Windows build folder as $1 and the Linux build folder as $2; exit 77 means
# the test was skipped.
WINDOWS_BUILD=$(realpath "$1")
LINUX_BUILD=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../test_helpers.bash"

WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || skip "wine64 is not installed"
EXE=$WINDOWS_BUILD/falldowns.exe
[ -f "$EXE" ] || fail "no $EXE"
export WINEPREFIX=$WINDOWS_BUILD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/display" ] || fail "no wine prefix in $WINEPREFIX: wine_start did not run"
DISPLAY=:$(cat "$WINEPREFIX/display")
export DISPLAY

# windows_path PATH: the path of a file of this machine as a Windows
# program names it (wine's drive Z: is /).
windows_path() {
  echo "Z:$(realpath -m "$1" | tr / '\\')"
}
