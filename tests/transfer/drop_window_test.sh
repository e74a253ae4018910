#!/usr/bin/env bash
# Files dropped on the real program's window on a virtual X server, as a file manager drops
# them (xdnd_drop speaks XDND to the window): each is sent to the calculator in the order
# dropped, the title and the terminal say so, a file that is not a calculator file is refused
# with its reason and the calculator runs on, and so is a FIFO, at once; the RAM image saved
# on the way out holds what came. Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   drop_window_test.sh ZELKORA TI83.ROM XDND_DROP FILES_DIR
set -uo pipefail

ZELKORA=$1
ROM=$2
DROP=$3
FILES=$4
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir
start_xvfb

cp "$ROM" ti83.rom
cp "$FILES/prog.83p" "$FILES/real.83n" .
echo "PRINT 1" > notes.83p

# Waits up to 10 seconds for a line in err.txt.
said() {  # fixed-string line
  for _ in $(seq 100); do
    grep -qxF "$1" err.txt && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 5 seconds for the window's title to be the text.
title_is() {  # title
  for _ in $(seq 50); do
    [ "$(xdotool getwindowname "$WID")" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

"$ZELKORA" 83 > out.txt 2> err.txt &
ZELKORA_PID=$!
focus_window "$(title_of 83)"
sleep 1

"$DROP" "$WID" "$WORK/prog.83p" "$WORK/real.83n" \
  && pass "the window takes the drop of two files" || fail "the drop was not taken"
said "sent $WORK/prog.83p (PROG)" && said "sent $WORK/real.83n (A)" \
  && [ "$(grep -n 'sent ' err.txt | cut -d: -f1 | tr '\n' ' ')" = "1 2 " ] \
  && pass "both files are sent, in the order dropped" || fail "stderr: $(cat err.txt)"
title_is "Zelkora TI-83 - sent $WORK/real.83n (A)" \
  && pass "the title says the last one was sent" || fail "title: $(xdotool getwindowname "$WID")"
# The transfer loaded the TI libraries, which set the locale from the environment: the window
# is still found by its name.
[ "$(xdotool search --name "^Zelkora TI-83 - sent " | head -1)" = "$WID" ] \
  && pass "after a transfer the window is found by its name" \
  || fail "xdotool search --name found no window; its title: $(xdotool getwindowname "$WID")"

"$DROP" "$WID" "$WORK/notes.83p"
said "send $WORK/notes.83p refused: not a calculator file" \
  && title_is "Zelkora TI-83 - send $WORK/notes.83p FAILED (see the terminal)" \
  && kill -0 "$ZELKORA_PID" \
  && pass "a file that is not a calculator file is refused; the calculator runs on" \
  || fail "stderr: $(cat err.txt); title: $(xdotool getwindowname "$WID")"

# A FIFO dropped is refused at once (opening it would wait for a writer); a drop after it is
# sent.
mkfifo pipe.83p
"$DROP" "$WID" "$WORK/pipe.83p"
"$DROP" "$WID" "$WORK/real.83n"
sent_again() {
  for _ in $(seq 100); do
    [ "$(grep -cxF "sent $WORK/real.83n (A)" err.txt)" = 2 ] && return 0
    sleep 0.1
  done
  return 1
}
said "send $WORK/pipe.83p refused: cannot be read (not a regular file but a FIFO)" && sent_again \
  && pass "a FIFO dropped is refused and the next drop is sent" || fail "stderr: $(cat err.txt)"

# A URI whose name holds an encoded NUL is refused, not sent as the file before the NUL.
"$DROP" "$WID" "$WORK/prog.83p%00junk"
said "drop refused: file://$WORK/prog.83p%00junk: a name with a NUL byte (%00) in it" \
  && [ "$(grep -cxF "sent $WORK/prog.83p (PROG)" err.txt)" = 1 ] \
  && pass "a dropped name with a NUL byte in it is refused" || fail "stderr: $(cat err.txt)"

kill -TERM "$ZELKORA_PID"
wait_exit
[ "$status" = 0 ] || fail "the program ended with $status"

printf 'wait 1s\nget PROG back.83p\nget A back.83n\n' > get.txt
"$ZELKORA" 83 -script get.txt 2> script-err.txt \
  && [ -s back.83p ] && [ -s back.83n ] \
  && pass "the RAM image holds both variables" || fail "get from the image: $(cat script-err.txt)"

finish
