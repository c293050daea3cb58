#!/bin/bash
# A failure under wine64 is told as on Linux: the game's own line (the same
# as the Linux build's), the window host's reason in words, and the exit
# code.
source "$(dirname "$0")/wine_helpers.bash"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

LINUX=$LINUX_BUILD/falldowns
[ -x "$LINUX" ] || fail "no Linux build at $LINUX to hold the Windows build against"

# what | host | folder's contents | exit code | the words on standard error
# The game runs from the folder when it is there (exe), else from the build.
cases=(
  "no fall.pic|sdl|exe|1|fall.pic cannot be opened; it must be in the directory the game starts in (exit code 1)"
  "a folder named high.dat|headless|fall.pic high.dat/|5|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what host contents code words <<<"$entry"
  dir=$WORK/$(echo "$what" | tr ' ' _)
  mkdir -p "$dir"
  for item in $contents; do
    case $item in
      exe) cp "$EXE" "$dir/" ;;  # alone: no picture beside the program either
      fall.pic) cp "$WINDOWS_BUILD/fall.pic" "$dir/" ;;
      */) mkdir "$dir/$item" ;;
    esac
  done
  printf '1 press Esc\n5 quit\n' >"$dir/script"
  # The game's own line, as the Linux build says it in the same folder.
  mkdir "$dir.linux"
  cp -r "$dir/." "$dir.linux/"
  rm -f "$dir.linux/falldowns.exe"
  (cd "$dir.linux" && FALLDOWNS_HOST=headless FALLDOWNS_INPUT=script "$LINUX" >out)
  [ -s "$dir.linux/out" ] || fail "$what: the Linux build said nothing"
  program=$EXE
  [ -f "$dir/falldowns.exe" ] && program=./falldowns.exe
  (cd "$dir" && FALLDOWNS_HOST=$host FALLDOWNS_INPUT=script SDL_AUDIODRIVER=dummy \
    timeout 60 "$WINE" "$program" >out 2>err)
  got=$?
  [ $got -eq "$code" ] || fail "$what: exit code $got, not $code; $(cat "$dir/err")"
  cmp -s "$dir/out" "$dir.linux/out" ||
    fail "$what: the game said '$(od -c "$dir/out")', not '$(od -c "$dir.linux/out")'"
  said=$(tr -d '\r' <"$dir/out")
  if [ -n "$words" ]; then
    grep -qxF "falldowns: $words" "$dir/err" ||
      fail "$what: standard error says '$(cat "$dir/err")'"
  fi
  echo "$what: exit code $got, '$said' (as the Linux build's, byte for byte) $(head -1 "$dir/err")"
done
echo "passed"
