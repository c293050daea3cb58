#!/bin/bash
# cmake --install puts every file in its place, and the installed launcher
# starts the game in the player's own folder, wherever the tree is moved.
source "$(dirname "$0")/installed_helpers.bash"

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$WORK/install.log")"

for file in bin/falldowns libexec/falldowns/falldowns; do
  [ -x "$PREFIX/$file" ] || fail "no program $file"
done
SHARE=$PREFIX/share
cmp -s "$BUILD/fall.pic" "$SHARE/falldowns/fall.pic" || fail "share/falldowns/fall.pic is not the picture"
for file in man/man6/falldowns.6.gz applications/$APP_ID.desktop metainfo/$APP_ID.metainfo.xml; do
  [ -f "$SHARE/$file" ] || fail "no $file"
done

need /usr/bin/identify
for size in 16 24 32 48 64 128 256; do
  icon=$SHARE/icons/hicolor/${size}x$size/apps/falldowns.png
  [ -f "$icon" ] || fail "no $size x $size icon"
  shape=$(/usr/bin/identify -format '%w %h %[channels]' "$icon")
  [ "$shape" = "$size $size srgba" ] || fail "the $size x $size icon is $shape"
done
grep -qx 'Icon=falldowns' "$SHARE/applications/$APP_ID.desktop" || fail "the desktop entry names another icon"

need desktop-file-validate
desktop-file-validate "$SHARE/applications/$APP_ID.desktop" || fail "desktop-file-validate"
need appstreamcli
appstreamcli validate --no-net "$SHARE/metainfo/$APP_ID.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
grep -q "<release version=\"$VERSION\"" "$SHARE/metainfo/$APP_ID.metainfo.xml" ||
  fail "the metadata gives another version than $VERSION"
need groff
warnings=$(zcat "$SHARE/man/man6/falldowns.6.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the man page: $warnings"

# The launcher answers --help and --version itself, and makes no folder.
LAUNCHER=$PREFIX/bin/falldowns
out=$(XDG_DATA_HOME=$WORK/unused "$LAUNCHER" --version) || fail "--version: exit code $?"
[ "$out" = "falldowns $VERSION" ] || fail "--version said '$out'"
out=$(XDG_DATA_HOME=$WORK/unused "$LAUNCHER" --help) || fail "--help: exit code $?"
grep -q '^Usage: falldowns \[-turbo N\]' <<<"$out" || fail "--help said '$out'"
[ ! -e "$WORK/unused" ] || fail "--help or --version made a folder"

check_first_game "$LAUNCHER" "$SHARE/falldowns/fall.pic" "installed"

# Every other argument reaches the game untouched: -turbo 100 sets the
# timer as it does when the game is started by hand.
DATA=$WORK/data
play "$LAUNCHER" "$DATA" -turbo 100 || fail "-turbo 100: exit code $?"
by_launcher=$(grep -m1 ' timer ' "$WORK/trace" | cut -d' ' -f2-)
(cd "$DATA/falldowns" && FALLDOWNS_HOST=headless FALLDOWNS_INPUT="$WORK/script" \
  FALLDOWNS_TRACE="$WORK/trace" "$PREFIX/libexec/falldowns/falldowns" -turbo 100 >/dev/null) ||
  fail "the game by hand: exit code $?"
by_hand=$(grep -m1 ' timer ' "$WORK/trace" | cut -d' ' -f2-)
[ "$by_launcher" = "$by_hand" ] && [ "$by_hand" != "timer 11932" ] ||
  fail "-turbo 100 through the launcher: '$by_launcher', by hand: '$by_hand'"
# --help after the option is the game's, which ignores words after the second.
play "$LAUNCHER" "$DATA" -turbo 100 --help || fail "-turbo 100 --help: exit code $?"
grep -q Usage "$WORK/out" && fail "-turbo 100 --help: the launcher answered"
echo "arguments pass through"

# A best score already there is kept; a fresh picture replaces a damaged one.
printf '42\r\n' >"$DATA/falldowns/high.dat"
echo damaged >"$DATA/falldowns/fall.pic"
play "$LAUNCHER" "$DATA" || fail "second game: exit code $?: $(cat "$WORK/out")"
[ "$(tr -d '\r' <"$DATA/falldowns/high.dat")" = 42 ] || fail "the best score was lost"
cmp -s "$BUILD/fall.pic" "$DATA/falldowns/fall.pic" || fail "the damaged picture was kept"

# The copy's name beside fall.pic is no fixed one: a link or a FIFO planted
# at fall.pic.PID (the launcher's own PID, which exec keeps) is left alone.
# Whatever stands at fall.pic is replaced by the picture, but a folder.
echo mine >"$WORK/victim"
mkdir "$WORK/elsewhere"
cases=(
  "ln -s $WORK/victim \$PLACE/fall.pic.\$\$|a link planted at fall.pic.PID"
  "mkfifo \$PLACE/fall.pic.\$\$|a FIFO planted at fall.pic.PID"
  "ln -sfn $WORK/victim \$PLACE/fall.pic|fall.pic a link to another file"
  "ln -sfn $WORK/elsewhere \$PLACE/fall.pic|fall.pic a link to a folder"
  "rm -f \$PLACE/fall.pic; mkfifo \$PLACE/fall.pic|fall.pic a FIFO"
)
# play_planting COMMAND: a game through the launcher, COMMAND run first by
# the shell that then becomes the launcher, with $PLACE the game's folder.
play_planting() {
  PLACE=$DATA/falldowns XDG_DATA_HOME=$DATA FALLDOWNS_HOST=headless FALLDOWNS_INPUT="$WORK/script" \
    timeout 20 bash -c "$1; exec \"\$0\"" "$LAUNCHER" >"$WORK/out" 2>&1
}
for case in "${cases[@]}"; do
  plant=${case%%|*} what=${case#*|}
  rm -rf "$DATA/falldowns/fall.pic" "$DATA/falldowns/fall.pic".*
  play_planting "$plant" || fail "$what: exit code $?: $(cat "$WORK/out")"
  [ "$(cat "$WORK/victim")" = mine ] || fail "$what: the file it led to was overwritten"
  [ -z "$(ls -A "$WORK/elsewhere")" ] || fail "$what: the picture went into the folder it led to"
  [ -f "$DATA/falldowns/fall.pic" ] && [ ! -L "$DATA/falldowns/fall.pic" ] &&
    cmp -s "$BUILD/fall.pic" "$DATA/falldowns/fall.pic" || fail "$what: fall.pic is not the picture"
  echo "$what: the game played, nothing else touched"
done
rm -rf "$DATA/falldowns/fall.pic" "$DATA/falldowns/fall.pic".*
mkdir "$DATA/falldowns/fall.pic"
code=0
play "$LAUNCHER" "$DATA" || code=$?
[ $code -eq 73 ] && grep -q "^falldowns: $DATA/falldowns/fall.pic is a folder" "$WORK/out" ||
  fail "fall.pic a folder: exit code $code, '$(cat "$WORK/out")'"
[ -z "$(ls -A "$DATA/falldowns/fall.pic")" ] || fail "fall.pic a folder: the picture went into it"
rmdir "$DATA/falldowns/fall.pic"
echo "fall.pic a folder: $(cat "$WORK/out")"

# Without XDG_DATA_HOME the folder is under HOME; a relative XDG_DATA_HOME
# is ignored, as the XDG base directory rules ask.
(cd "$WORK" && env -u XDG_DATA_HOME HOME="$WORK/home" FALLDOWNS_HOST=headless \
  FALLDOWNS_INPUT="$WORK/script" "$LAUNCHER") >"$WORK/out" 2>&1 ||
  fail "without XDG_DATA_HOME: $(cat "$WORK/out")"
[ -f "$WORK/home/.local/share/falldowns/high.dat" ] || fail "without XDG_DATA_HOME: not in HOME"
(cd "$WORK" && HOME=$WORK/home2 XDG_DATA_HOME=relative FALLDOWNS_HOST=headless \
  FALLDOWNS_INPUT="$WORK/script" "$LAUNCHER") >"$WORK/out" 2>&1 ||
  fail "relative XDG_DATA_HOME: $(cat "$WORK/out")"
[ -f "$WORK/home2/.local/share/falldowns/high.dat" ] && [ ! -e "$WORK/relative" ] ||
  fail "a relative XDG_DATA_HOME was used"
echo "the folder follows XDG_DATA_HOME and HOME"

# No folder to be had: a clear reason, exit code 73, nothing made.
touch "$WORK/a-file"
cases=(
  "XDG_DATA_HOME=$WORK/a-file|cannot make the game's folder $WORK/a-file/falldowns: .*Not a directory"
  "XDG_DATA_HOME= HOME=|neither XDG_DATA_HOME nor HOME is set"
)
for case in "${cases[@]}"; do
  settings=${case%%|*} said=${case#*|}
  code=0
  env -u XDG_DATA_HOME -u HOME $settings FALLDOWNS_HOST=headless "$LAUNCHER" >"$WORK/out" 2>&1 || code=$?
  [ $code -eq 73 ] || fail "$settings: exit code $code: $(cat "$WORK/out")"
  grep -q "^falldowns: $said" "$WORK/out" || fail "$settings: said '$(cat "$WORK/out")'"
  echo "$settings: $(cat "$WORK/out")"
done

# A player who may not write where the folder should be: root writes
# anywhere, so the player is nobody.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$WORK"
  mkdir -p "$WORK/locked/falldowns" "$WORK/locked-parent"
  chmod 555 "$WORK/locked/falldowns" "$WORK/locked-parent"
  cases=(
    "$WORK/locked|the game's folder $WORK/locked/falldowns is not writable"
    "$WORK/locked-parent|cannot make the game's folder $WORK/locked-parent/falldowns: .*Permission denied"
  )
  for case in "${cases[@]}"; do
    data=${case%%|*} said=${case#*|}
    code=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups env XDG_DATA_HOME="$data" \
      FALLDOWNS_HOST=headless "$LAUNCHER" >"$WORK/out" 2>&1 || code=$?
    [ $code -eq 73 ] || fail "as nobody in $data: exit code $code: $(cat "$WORK/out")"
    grep -q "^falldowns: $said" "$WORK/out" || fail "as nobody in $data: said '$(cat "$WORK/out")'"
    echo "as nobody: $(cat "$WORK/out")"
  done
fi

# Moved elsewhere and started through a link, the tree still finds its game.
mv "$PREFIX" "$WORK/moved"
ln -s "$WORK/moved/bin/falldowns" "$WORK/link"
check_first_game "$WORK/link" "$WORK/moved/share/falldowns/fall.pic" "moved, through a link"
rm -f "$WORK/moved/libexec/falldowns/falldowns"
code=0
XDG_DATA_HOME=$WORK/data "$WORK/link" >"$WORK/out" 2>&1 || code=$?
[ $code -eq 69 ] && grep -q "the game is not installed where it should be" "$WORK/out" ||
  fail "without its game: exit code $code, '$(cat "$WORK/out")'"
echo "passed"
