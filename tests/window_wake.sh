#!/bin/bash
# The machine's thread asks to be woken on time: real-time priority where
# the system grants it (as it does root), the shortest time slices where it
# does not; the game's other threads stay ordinary.
source "$(dirname "$0")/window_helpers.bash"
command -v chrt >/dev/null || skip "chrt is not installed"
start_xvfb

# policy TASK: the scheduling policy of one thread, as chrt names it.
policy() {
  chrt -p "$1" | awk -F': ' '/policy/ { print $2; exit }'
}

start_game SDL_AUDIODRIVER=dummy
machine=$(policy "$GAME")
echo "machine thread: $machine"
if [ "$(id -u)" = 0 ]; then
  [ "$machine" = "SCHED_FIFO|SCHED_RESET_ON_FORK" ] || fail "as root the machine's thread is $machine"
else
  slice=$(awk '$1 == "se.slice" { print $3 }' "/proc/$GAME/sched" 2>/dev/null)
  [ "$machine" = SCHED_OTHER ] || fail "without rights the machine's thread is $machine"
  echo "machine thread's slice: ${slice:-unknown} ns"
fi
for task in /proc/$GAME/task/*; do
  tid=${task##*/}
  [ "$tid" = "$GAME" ] && continue
  other=$(policy "$tid")
  [ "$other" = SCHED_OTHER ] || fail "thread $tid ($(cat "$task/comm")) is $other"
done
echo "passed"
