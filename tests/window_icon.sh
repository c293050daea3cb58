#!/bin/bash
# The window carries the game's icon, the one the build drew from the
# playfield for the desktop, pixel for pixel; and its class is the app id,
# which names the desktop entry and is its StartupWMClass, so that a dock
# ties the window to the entry.
source "$(dirname "$0")/window_helpers.bash"
command -v xprop >/dev/null || skip "xprop is not installed"
ICON=$BUILD/icons/icon-64.png
[ -f "$ICON" ] || skip "no $ICON"
start_xvfb
start_game SDL_AUDIODRIVER=dummy

# _NET_WM_ICON is the width, the height, then one ARGB number a pixel.
xprop -id "$WINDOW" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON >"$WORK/icon.prop"
grep -q '^_NET_WM_ICON=64, 64, ' "$WORK/icon.prop" ||
  fail "the window has no 64x64 icon: $(head -c 100 "$WORK/icon.prop")"
awk -F'[=,]' '{
  w = $2 + 0; h = $3 + 0
  print "# ImageMagick pixel enumeration: " w "," h ",255,srgba"
  for (i = 0; i < w * h; i++) {
    v = $(i + 4) + 0
    printf "%d,%d: (%d,%d,%d,%d)\n", i % w, int(i / w), int(v / 65536) % 256, int(v / 256) % 256,
      v % 256, int(v / 16777216)
  }
}' "$WORK/icon.prop" >"$WORK/icon.txt"
differ=$(/usr/bin/compare -metric AE "$ICON" "txt:$WORK/icon.txt" null: 2>&1)
[ "$differ" = 0 ] || fail "the window's icon differs from $ICON in $differ pixels"
# Not blank: the casing's blue (0, 25, 63 on the DAC) fills much of it, and
# its corners are clear.
blue=$(grep -c ': (0,101,255,255)$' "$WORK/icon.txt")
[ "$blue" -gt 300 ] || fail "the icon shows only $blue pixels of the casing's blue"
grep -q '^0,8: (0,0,0,0)' "$WORK/icon.txt" || fail "the icon's corner is not transparent"

APP_ID=$(sed -n 's/^FALLDOWNS_APP_ID:STRING=//p' "$BUILD/CMakeCache.txt")
ENTRY=$BUILD/dist/$APP_ID.desktop
[ -n "$APP_ID" ] && [ -f "$ENTRY" ] || fail "no app id or desktop entry in $BUILD"
class=$(xprop -id "$WINDOW" WM_CLASS)
[ "$class" = "WM_CLASS(STRING) = \"$APP_ID\", \"$APP_ID\"" ] || fail "the window's class: $class"
grep -qx "StartupWMClass=$APP_ID" "$ENTRY" || fail "the desktop entry's StartupWMClass is not $APP_ID"
echo "class and desktop entry: $APP_ID"

"$WM_CLOSE" "$WINDOW" || fail "cannot send WM_DELETE_WINDOW"
expect_end_within 0.5 "closed"
echo "passed"
