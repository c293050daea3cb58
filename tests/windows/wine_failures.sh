#!/bin/bash
# A failure under wine64 is told as on Linux: the game's own line, the
# window host's reason in words, and the exit code.
source "$(dirname "$0")/wine_helpers.bash"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# what | host | folder's contents | exit code | the game's line | the words on standard error
# The game runs from the folder when it is there (exe), else from the build.
cases=(
  "no fall.pic|sdl|exe|1|Probleem!!! Kan bestand niet vinden.|fall.pic cannot be opened; it must be in the directory the game starts in (exit code 1)"
  "a folder named high.dat|headless|fall.pic high.dat/|5|Runtime error 005 at C805:003D.|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what host contents code line words <<<"$entry"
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
  program=$EXE
  [ -f "$dir/falldowns.exe" ] && program=./falldowns.exe
  (cd "$dir" && FALLDOWNS_HOST=$host FALLDOWNS_INPUT=script SDL_AUDIODRIVER=dummy \
    timeout 60 "$WINE" "$program" >out 2>err)
  got=$?
  [ $got -eq "$code" ] || fail "$what: exit code $got, not $code; $(cat "$dir/err")"
  said=$(tr -d '\r' <"$dir/out")
  [ "$said" = "$line" ] || fail "$what: the game said '$said', not '$line'"
  if [ -n "$words" ]; then
    tr -d '\r' <"$dir/err" | grep -qxF "falldowns: $words" ||
      fail "$what: standard error says '$(cat "$dir/err")'"
  fi
  echo "$what: exit code $got, '$said' $(head -1 "$dir/err" | tr -d '\r')"
done
echo "passed"
