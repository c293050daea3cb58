#!/usr/bin/env bash
# The real program on the headless host under valgrind's memory checker: the
# title and out, a whole round to "Game Over" and back, and a failure's end.
# Any invalid read or write, use of an undefined value or definite leak
# fails. Run with the falldowns binary and the build directory; 77: skipped.
BINARY=$(realpath "$1")
BUILD=$(realpath "$2")

if ! command -v valgrind >/dev/null; then
  [ "${CI:-}" = true ] && { echo "FAILED: valgrind is not installed"; exit 1; }
  echo "skipped: valgrind is not installed"
  exit 77
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failed=0

# check NAME EXPECTED_CODE EXPECTED_HIGH_DAT PICTURE SCRIPT
check() {
  local name=$1 expected=$2 high=$3 picture=$4 script=$5
  local dir=$WORK/$name
  mkdir -p "$dir"
  [ "$picture" = yes ] && cp "$BUILD/fall.pic" "$dir/"
  printf "$script" >"$dir/script.txt"
  (cd "$dir" && FALLDOWNS_HOST=headless FALLDOWNS_INPUT=script.txt FALLDOWNS_SEED=1 \
    FALLDOWNS_IDLE_LIMIT=30 valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite --log-file=valgrind.log "$BINARY" >out.txt 2>err.txt)
  local code=$?
  local held=
  [ -f "$dir/high.dat" ] && held=$(od -An -c "$dir/high.dat" | tr -s ' ')
  if [ "$code" != "$expected" ] || [ "$held" != "$high" ]; then
    echo "FAILED: $name: exit code $code (wanted $expected), high.dat '$held' (wanted '$high')"
    cat "$dir/valgrind.log"
    failed=1
  else
    echo "ok: $name: exit code $code, high.dat '$held'"
  fi
}

check title 0 " 0 \r \n" yes '1 press Esc\n'
# A player who never moves loses within a minute; "Game Over" goes back to
# the title by itself, where Esc ends the program.
check round 0 " 2 \r \n" yes '1 press H\n100 press Esc\n'
check no-picture 1 "" no '1 press Esc\n'
exit $failed
