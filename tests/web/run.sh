#!/usr/bin/env bash
# One file of browser tests, run by node's test runner against the built
# page; the CMake build gives its folders in FALLDOWNS_WEB_DIR,
# FALLDOWNS_NATIVE and FALLDOWNS_NODE_MODULES. A missing tool skips the
# test (exit 77), but not in CI, where the tests must run.
source "$(dirname "$0")/../test_helpers.bash"

missing() {
  [ "${CI:-}" = true ] && fail "$* (CI must run the browser tests)"
  skip "$*"
}

command -v node >/dev/null || missing "node is not installed"
CHROMIUM=${FALLDOWNS_CHROMIUM:-$(command -v chromium)}
[ -x "$CHROMIUM" ] || missing "chromium is not installed (Debian's package chromium)"
export FALLDOWNS_CHROMIUM=$CHROMIUM
[ -f "$FALLDOWNS_NODE_MODULES/playwright-core/index.mjs" ] ||
  missing "playwright-core is not in $FALLDOWNS_NODE_MODULES (npm was not found at configure time)"
[ -f "$FALLDOWNS_WEB_DIR/index.html" ] || fail "no page in $FALLDOWNS_WEB_DIR"
[ -x "$FALLDOWNS_NATIVE/falldowns" ] || fail "no headless game in $FALLDOWNS_NATIVE"

exec node --test "$1"
