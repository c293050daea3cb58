#!/bin/bash
# ./play's build needs only what playing needs: without the tests it
# configures with GoogleTest, Google Benchmark and Xlib out of reach, and
# offers the game and its picture but no test or benchmark.
SOURCE=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/test_helpers.bash"

cmake -S "$SOURCE" -B "$WORK" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON \
  >"$WORK/configure.log" 2>&1 || fail "configuring without the tests: $(cat "$WORK/configure.log")"
cmake --build "$WORK" --target help >"$WORK/targets" || fail "no list of targets"
for target in falldowns picture; do
  grep -qx "\.\.\. $target" "$WORK/targets" || fail "no target $target"
done
if grep -E '_test$|_bench$|wm_close$' "$WORK/targets"; then fail "test targets are configured"; fi
[ -x "$WORK/falldowns-launcher" ] || fail "no launcher for ./play"
echo "passed"
