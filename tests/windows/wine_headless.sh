#!/bin/bash
# The Windows build plays exactly as the Linux build: the README's scripts
# on the headless host give the same shots, the same trace and the same
# high.dat, byte for byte.
source "$(dirname "$0")/wine_helpers.bash"
LINUX=$LINUX_BUILD/falldowns
[ -x "$LINUX" ] || fail "no Linux build at $LINUX to hold the Windows build against"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SOURCE=$(realpath "$(dirname "$0")/../..")

for look in plain ghost; do
  script=$SOURCE/tools/readme-pictures.script
  [ $look = ghost ] && script=$SOURCE/tools/readme-pictures-ghost.script
  for system in linux windows; do
    mkdir -p "$WORK/$look/$system"
    cp "$WINDOWS_BUILD/fall.pic" "$WORK/$look/$system/"
  done
  cmp -s "$WINDOWS_BUILD/fall.pic" "$LINUX_BUILD/fall.pic" || fail "the two builds drew different pictures"
  settings=(FALLDOWNS_HOST=headless FALLDOWNS_SEED=143 FALLDOWNS_LCD=$look FALLDOWNS_TRACE=trace.txt)
  (cd "$WORK/$look/linux" && env "${settings[@]}" FALLDOWNS_INPUT="$script" "$LINUX") ||
    fail "$look: the Linux build ended with $?"
  (cd "$WORK/$look/windows" &&
    env "${settings[@]}" FALLDOWNS_INPUT="$(windows_path "$script")" "$WINE" "$EXE") ||
    fail "$look: the Windows build ended with $?"
  files=$(cd "$WORK/$look/linux" && ls)
  [ "$(cd "$WORK/$look/windows" && ls)" = "$files" ] ||
    fail "$look: the builds wrote different files: $(cd "$WORK/$look" && ls linux windows)"
  for file in $files; do
    cmp "$WORK/$look/linux/$file" "$WORK/$look/windows/$file" || fail "$look: $file differs"
  done
  echo "$look: $(echo $files | wc -w) files the same: $(echo $files)"
done
echo "passed"
