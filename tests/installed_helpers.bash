# Shared by the tests of the installed game: a scratch directory, and the
# launcher run as a player runs it, in a data folder of its own. Sourced with
# the build directory as $1; exit 77 means the test was skipped.

BUILD=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/test_helpers.bash"

# need TOOL: in CI every tool is there; elsewhere a missing one skips.
need() {
  command -v "$1" >/dev/null && return 0
  [ "${CI:-}" = true ] && fail "$1 is not installed"
  skip "$1 is not installed"
}

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
APP_ID=$(sed -n 's/^FALLDOWNS_APP_ID:STRING=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] && [ -n "$APP_ID" ] || fail "no version or app id in $BUILD/CMakeCache.txt"
printf '1 press E\n3 press Esc\n5 quit\n' >"$WORK/script"

# play LAUNCHER DATA [ARGS...]: a short headless game through the launcher,
# with XDG_DATA_HOME=DATA; its output in $WORK/out, its trace in $WORK/trace.
play() {
  local launcher=$1 data=$2
  shift 2
  XDG_DATA_HOME=$data FALLDOWNS_HOST=headless FALLDOWNS_INPUT="$WORK/script" \
    FALLDOWNS_TRACE="$WORK/trace" FALLDOWNS_SEED=7 "$launcher" "$@" >"$WORK/out" 2>&1
}

# check_first_game LAUNCHER PICTURE WHAT: the launcher makes a fresh data
# folder, copies the picture there and the game keeps its score there.
check_first_game() {
  local data=$WORK/data-$RANDOM
  play "$1" "$data" || fail "$3: exit code $?: $(cat "$WORK/out")"
  [ -d "$data/falldowns" ] || fail "$3: no folder $data/falldowns"
  cmp -s "$2" "$data/falldowns/fall.pic" || fail "$3: fall.pic was not copied into the folder"
  [ "$(tr -d '\r' <"$data/falldowns/high.dat" 2>/dev/null)" = 0 ] ||
    fail "$3: high.dat was not written in the folder"
  [ -z "$(ls "$data/falldowns" | grep -v -x -e fall.pic -e high.dat)" ] ||
    fail "$3: the folder holds more: $(ls "$data/falldowns")"
  grep -q ' timer ' "$WORK/trace" || fail "$3: the game did not run: $(cat "$WORK/out")"
  echo "$3: the first game ran in a fresh folder"
}
