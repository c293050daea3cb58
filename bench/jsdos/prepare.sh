#!/usr/bin/env bash
# bench/jsdos/prepare.sh BUILD SITE: lays the page's anchor into SITE, to be
# served from localhost beside the game's page: anchor.html, js-dos (from
# the npm registry at the version package-lock.json pins, installed once
# into BUILD/jsdos) and retrace.jsdos, a bundle of BUILD/bench/retrace.com
# and dosbox.conf. Nothing it lays fetches anything from elsewhere.
set -eu
BUILD=$(realpath "$1")
SITE=$2
HERE=$(cd "$(dirname "$0")" && pwd)
MODULES=$BUILD/jsdos
RETRACE_COM=$BUILD/bench/retrace.com
[ -f "$RETRACE_COM" ] || { echo "error: no $RETRACE_COM (assembled only where nasm is)" >&2; exit 1; }
command -v npm >/dev/null || { echo "error: npm is not installed (scripts/setup.sh's BENCH_PACKAGES)" >&2; exit 1; }

# Installed again only when the pinned versions change.
if ! cmp -s "$HERE/package-lock.json" "$MODULES/package-lock.json" ||
  [ ! -f "$MODULES/node_modules/js-dos/dist/js-dos.js" ]; then
  mkdir -p "$MODULES"
  cp "$HERE/package.json" "$HERE/package-lock.json" "$MODULES/"
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error --prefix "$MODULES" >&2 ||
    { echo "error: npm could not install js-dos into $MODULES" >&2; exit 1; }
fi

mkdir -p "$SITE/jsdos"
cp -r "$MODULES/node_modules/js-dos/dist/." "$SITE/jsdos/"
cp "$HERE/anchor.html" "$SITE/"
# A bundle is a zip: the program at its root, DOSBox's config in .jsdos/.
/usr/bin/python3 - "$RETRACE_COM" "$HERE/dosbox.conf" "$SITE/retrace.jsdos" <<'PY'
import sys, zipfile
program, conf, bundle = sys.argv[1:]
with zipfile.ZipFile(bundle, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(program, "RETRACE.COM")
    z.write(conf, ".jsdos/dosbox.conf")
PY
