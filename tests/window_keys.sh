#!/bin/bash
# Letters reach the game by the letter they type, placed where the game's
# own keyboard has them: the key that types Q quits, as the title says, on
# a US and on a French layout alike, and the key that types A does not;
# FALLDOWNS_KEYS=position takes them by position instead. The Pause key's
# bytes come a millisecond apart, as a keyboard sends them, so the credits
# screen's wait for any key sees it.
source "$(dirname "$0")/window_helpers.bash"
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed"
start_xvfb

# keys_sent: the bytes the window has sent the machine so far.
keys_sent() {
  awk '$1 == "key" { printf "%s%s", sep, $3; sep = " " }' "$RUN/frames.log"
}

# layout KEYS STAYS QUITS: on layout LAYOUT with FALLDOWNS_KEYS=KEYS, the
# key that types STAYS sends the first byte and the game goes on; the key
# that types QUITS sends the second and the game ends.
while read -r layout keys stays stays_byte quits quits_byte; do
  what="$layout layout, FALLDOWNS_KEYS=$keys"
  setxkbmap -layout "$layout" || fail "setxkbmap $layout"
  start_game SDL_AUDIODRIVER=dummy FALLDOWNS_KEYS="$keys"
  hold "$stays"
  kill -0 "$GAME" 2>/dev/null || fail "$what: $stays quit the game"
  [ "$(keys_sent)" = "$stays_byte $(printf '0x%02X' $((stays_byte | 0x80)))" ] ||
    fail "$what: $stays sent $(keys_sent), not $stays_byte"
  hold "$quits"
  expect_end_within 1 "$what: $quits on the title"
  [[ " $(keys_sent) " == *" $quits_byte "* ]] || fail "$what: $quits sent $(keys_sent)"
done <<'EOF'
us letter a 0x10 q 0x1E
fr letter a 0x10 q 0x1E
de letter z 0x11 q 0x1E
us position q 0x10 a 0x1E
EOF
setxkbmap -layout us

# Pause on the credits screen: six bytes, a millisecond apart, and the wait
# for any key ends.
start_game SDL_AUDIODRIVER=dummy
hold c
shot "$WORK/credits.png"
xdotool key Pause
sleep 0.5
shot "$WORK/after.png"
changed=$(differing "$WORK/credits.png" "$WORK/after.png")
[ "$changed" -gt 1000 ] || fail "Pause did not end the credits ($changed pixels changed)"
read -r bytes spacing < <(awk '$1 == "key" && $3 == "0xE1" && !n { start = NR }
  start && NR >= start && NR < start + 6 { b = b sep $3; sep = " "; if (n) d[n] = $2 - t; t = $2; n++ }
  END { lo = 1; hi = 0; for (i = 1; i < n; i++) { if (d[i] < lo) lo = d[i]; if (d[i] > hi) hi = d[i] }
    gsub(" ", ",", b); printf "%s %.4f-%.4f\n", b, lo, hi }' "$RUN/frames.log")
echo "Pause: $bytes, $spacing s apart"
[ "$bytes" = "0xE1,0x1D,0x45,0xE1,0x9D,0xC5" ] || fail "Pause sent $bytes"
[ "$spacing" = "0.0010-0.0010" ] || fail "Pause's bytes came $spacing s apart, not a millisecond"
kill -TERM "$GAME"
expect_end_within 0.5 "SIGTERM on the title"
echo "passed"
