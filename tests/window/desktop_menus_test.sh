#!/usr/bin/env bash
# The real program on Zelkora's TI-83 firmware in a real window on a virtual X server: each Alt
# shortcut does what its hotkey does (the files appear, the RAM image is saved while the
# calculator runs on, the overlay shows, Alt+Q ends with the image saved), and its letter never
# reaches the calculator; Tab held runs unthrottled; a menu item chosen with the mouse, from
# the menu bar or the right click's menu, does what its shortcut does; a question asks before
# the calculator's state is lost; a file given through the typed-path dialog is sent, one
# chosen in the desktop's file chooser (zenity) too; the GIF has the user's usual mode; the UI
# size changes the menus at once and stays for the next run.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   desktop_menus_test.sh ZELKORA FIRMWARE_DIR PROG.83P [shortcuts|dialogs|images|choosers|menus|narrow|uisize|fullscreen]
# With a part, only its checks run, each part a test of its own so that they run side by side.
set -uo pipefail

ZELKORA=$(readlink -f "$1")
FIRMWARE=$(readlink -f "$2")
PROG=$(readlink -f "$3")
PART=${4:-all}
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools xwd convert

ZELKORA_PID=
kill_at_exit ZELKORA_PID
AT_EXIT='exec 3>&- 2> /dev/null'  # the end of the terminal's input, before the kill
suppress_x_leaks
make_work_dir
start_xvfb
export SDL_AUDIODRIVER=dummy
umask 022
cp "$FIRMWARE/ti83.rom" ti83.rom
cp "$PROG" prog.83p
mkdir nozenity  # a PATH without the desktop's file chooser

NORMAL=$(title_of 83)

# --- waiting for what the program does ---------------------------------------------------------------
# Up to 10 seconds for each condition, so that a loaded machine only makes the test slower.
eventually() {  # command...
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
title_matches() { xdotool getwindowname "$WID" | grep -qE "$1"; }
said_out() { grep -qxF "$1" out.txt; }
said_err() { grep -qxF "$1" err.txt; }
has_size() { window_size && [ "${WIDTH}x$HEIGHT" = "$1" ]; }
exists() { [ -s "$1" ]; }
running() { kill -0 "$ZELKORA_PID" 2> /dev/null; }

# The program with its terminal a pipe held open here (the monitor reads it), the window
# focused; ZELKORA_ENV, when set, is the program's environment added to this one.
ZELKORA_ENV=()
start_zelkora() {  # option...
  rm -f terminal && mkfifo terminal
  env "${ZELKORA_ENV[@]}" "$ZELKORA" 83 "$@" < terminal > out.txt 2> err.txt &
  ZELKORA_PID=$!
  exec 3> terminal
  focus_window "$NORMAL"
  calculator_layout 96 1
  sleep 1  # the firmware starts up
  EMPTY_ENTRY=$(lcd_rows 8 15)
}

leave() {
  xdotool key F12
  wait_exit
  exec 3>&-
  [ "$status" = 0 ] || fail "F12: status $status, stderr: $(tail -3 err.txt)"
}

# A key held long enough for the firmware's keypad scan to see it.
tap() {
  for k in "$@"; do
    xdotool keydown "$k"
    sleep 0.08
    xdotool keyup "$k"
    sleep 0.1
  done
}

# The LCD's pixels in rows FIRST to LAST, one character each (# dark, . light), from a shot.
lcd_rows() {  # first last
  xwd -silent -id "$WID" > shot.xwd &&
    convert xwd:shot.xwd -crop "$((96 * SCALE))x$((64 * SCALE))+$LCD_X+$LCD_Y" +repage -sample '96x64!' \
      -crop "96x$(($2 - $1 + 1))+0+$1" +repage -colorspace gray -threshold 40% -depth 8 gray:- |
    od -An -v -tu1 | tr -s ' ' '\n' | grep -v '^$' | sed 's/^0$/#/; s/^255$/./' | tr -d '\n'
}
# The entry line (the home screen's first text row) holds nothing but the cursor, as at the
# start (EMPTY_ENTRY, taken by start_zelkora).
entry_empty() { [ "$(lcd_rows 8 15)" = "$EMPTY_ENTRY" ]; }
# The status line's tick count moves: the calculator runs.
ticking() {
  local a
  a=$(lcd_rows 0 7)
  sleep 0.3
  [ "$a" != "$(lcd_rows 0 7)" ]
}

# The middle of a menu's title on the bar and of its n-th item (0 the first, separators
# counted in `seps` above it), in window pixels: DejaVu Sans at 15 pixels, items 19 apart from
# the bar's 21 down.
declare -A MENU_X=([File]=23 [Edit]=63 [Emulation]=123 [View]=188 [Tools]=237)
menu_item() {  # menu n seps
  xdotool mousemove --window "$WID" "${MENU_X[$1]}" 10 click 1
  sleep 0.4
  xdotool mousemove --window "$WID" $((MENU_X[$1] + 40)) $((36 + 19 * $2 + 4 * $3))
  sleep 0.3
  xdotool click 1
  sleep 0.3
}

# ================================ the Alt shortcuts ===================================================
if part shortcuts; then
start_zelkora

# Alt+S as Page Up: the image saved, the calculator runs on.
xdotool key alt+s
eventually exists image.83 && [ "$(stat -c %s image.83)" = 33580 ] && running && ticking \
  && pass "Alt+S saves the RAM image while the calculator runs on" \
  || fail "Alt+S: $(ls -l); stderr: $(cat err.txt)"
eventually title_matches "^Zelkora TI-83 - saved image.83$" && pass "Alt+S says so in the title" \
  || fail "Alt+S: title $(xdotool getwindowname "$WID")"
eventually title_matches "$NORMAL" && pass "and the title is as before a few seconds later" \
  || fail "after Alt+S: title $(xdotool getwindowname "$WID")"
before=$(stat -c %.9Y image.83 2> /dev/null)
sleep 0.1
xdotool key Prior
saved_again() { [ "$(stat -c %.9Y image.83)" != "$before" ]; }
eventually saved_again && pass "Page Up saves it as well" || fail "Page Up saved nothing"

# Alt+L as Page Down: the saved state again (and L, which is ")" on the TI-83, not typed).
tap 9
xdotool key alt+l
eventually entry_empty && pass "Alt+L reloads the image: the 9 typed after the save is gone" \
  || fail "Alt+L: the entry still holds something"
tap 9
xdotool key Next
eventually entry_empty && pass "Page Down does the same" || fail "Page Down: the entry still holds something"

# Alt+K as Num Lock (K is "(" on the TI-83: not typed); Alt+M hides the menu bar.
xdotool key alt+k
eventually has_size 400x293 && pass "Alt+K hides the keypad" || fail "Alt+K: ${WIDTH}x$HEIGHT, want 400x293"
xdotool key alt+k
eventually has_size 400x749 && pass "Alt+K again shows it" || fail "Alt+K again: ${WIDTH}x$HEIGHT"
xdotool key alt+m
eventually has_size 400x728 && pass "Alt+M hides the menu bar" || fail "Alt+M: ${WIDTH}x$HEIGHT, want 400x728"
xdotool key alt+m
eventually has_size 400x749 && pass "Alt+M again shows it" || fail "Alt+M again: ${WIDTH}x$HEIGHT"
entry_empty && pass "the letters of the shortcuts never reached the calculator" || fail "the entry line holds keys"

# Alt+H as Pause: the overlay veils the LCD.
lower_lcd_dark() { [ "$(lcd_rows 40 63 | tr -cd '#' | wc -c)" -gt 1500 ]; }
lower_lcd_light() { ! lower_lcd_dark; }
xdotool key alt+h
eventually lower_lcd_dark && pass "Alt+H shows the help overlay" || fail "Alt+H: no overlay"
xdotool key alt+h
eventually lower_lcd_light && pass "Alt+H again hides it" || fail "Alt+H again: the overlay stays"

# Alt+W: paused, in the title and over the LCD (a dark band across its middle), and running again.
middle_dark() { lcd_rows 30 33 | tr -cd '#' | wc -c; }
before=$(middle_dark)
xdotool key alt+w
paused_shown() { title_matches "^Zelkora TI-83 - help: Pause key - paused$" && [ "$(middle_dark)" -gt $((before + 150)) ]; }
eventually paused_shown && pass "Alt+W pauses: said in the title and over the LCD" \
  || fail "Alt+W: title $(xdotool getwindowname "$WID"), $(middle_dark) dark in the LCD's middle (before: $before)"
xdotool key alt+w
running_shown() { title_matches "$NORMAL" && [ "$(middle_dark)" -lt $((before + 50)) ]; }
eventually running_shown && ticking && pass "Alt+W again runs on, the band gone" \
  || fail "Alt+W again: title $(xdotool getwindowname "$WID"), $(middle_dark) dark"

# Alt+P as Print Screen, Alt+B as Home.
xdotool key alt+p
eventually said_out "Snapshot written to snapshot-0001.png and snapshot-0001-4x.png" \
  && pass "Alt+P writes the PNG snapshots and says so" || fail "Alt+P: stdout: $(cat out.txt)"
eventually title_matches "^Zelkora TI-83 - PNG snapshot-0001.png snapshot-0001-4x.png$" \
  && pass "Alt+P names the files in the title" || fail "Alt+P: title $(xdotool getwindowname "$WID")"
xdotool key alt+b
eventually exists snapshot.bmp && [ "$(stat -c %s snapshot.bmp)" = 832 ] \
  && pass "Alt+B writes the BMP snapshot" || fail "Alt+B: $(ls)"

# Alt+G as Scroll Lock: a GIF with the user's usual permissions.
xdotool key alt+g
eventually title_matches " - recording recording-0001.gif$" && pass "Alt+G starts a GIF recording" \
  || fail "Alt+G: title $(xdotool getwindowname "$WID")"
sleep 0.5
xdotool key alt+g
gif_written() { grep -q '^Recording written to recording-0001.gif: ' out.txt; }
gif_done() { gif_written && title_matches "$NORMAL"; }  # after the notice of Alt+B
eventually gif_done \
  && pass "Alt+G again stops it" || fail "Alt+G again: title $(xdotool getwindowname "$WID"); stdout: $(cat out.txt)"
[ "$(stat -c %a recording-0001.gif)" = 644 ] && [ "$(stat -c %a snapshot-0001.png)" = 644 ] \
  && pass "the GIF's mode is 644 under umask 022, as the PNG's" \
  || fail "modes: GIF $(stat -c %a recording-0001.gif), PNG $(stat -c %a snapshot-0001.png)"

# Alt+R as Caps Lock: a key recording.
xdotool key alt+r
eventually title_matches "recording to record-0001.txt \(Caps Lock stops\)$" \
  && pass "Alt+R starts a key recording" || fail "Alt+R: title $(xdotool getwindowname "$WID")"
tap 5
xdotool key alt+r
eventually said_out "Recorded record-0001.txt; replay it with:" && grep -q '^hold 5$' record-0001.txt \
  && pass "Alt+R again ends it, with the key pressed" || fail "Alt+R again: $(cat out.txt)"
tap BackSpace

# Alt+T: unthrottled, and real speed again; Tab held: unthrottled while held.
xdotool key alt+t
eventually title_matches "^Zelkora TI-83 - help: Pause key - unthrottled [0-9.]+x$" \
  && pass "Alt+T runs unthrottled; the title says how fast" || fail "Alt+T: title $(xdotool getwindowname "$WID")"
xdotool key alt+t
eventually title_matches "$NORMAL" && pass "Alt+T again: real speed" || fail "Alt+T again: $(xdotool getwindowname "$WID")"
xdotool keydown Tab
eventually title_matches " - unthrottled" && pass "Tab held runs unthrottled" || fail "Tab held: title $(xdotool getwindowname "$WID")"
xdotool keyup Tab
eventually title_matches "$NORMAL" && pass "Tab let go: real speed" || fail "Tab let go: $(xdotool getwindowname "$WID")"

# Alt+D: the debugger's panes beside the calculator, which stops; Alt+D again hides them and the
# calculator runs on.
xdotool key alt+d
eventually title_matches '^Zelkora TI-83 - stopped in the debugger \(Alt\+C continues\)$' \
  && pass "Alt+D opens the debugger's panes" || fail "Alt+D: title $(xdotool getwindowname "$WID")"
xdotool key alt+d
eventually title_matches "$NORMAL" && pass "Alt+D again: the panes go, the calculator runs on" \
  || fail "Alt+D again: $(xdotool getwindowname "$WID")"

leave
fi

# Alt+O, a path typed in the window's dialog, and the file sent (the dialogs and the choosers).
send_typed() {  # what
  xdotool key alt+o
  sleep 0.5
  xdotool type --delay 20 "$WORK/prog.83p"
  xdotool key Return
  eventually said_err "sent $WORK/prog.83p (PROG)" && pass "$1" || fail "$1: stderr: $(cat err.txt)"
}

# ================================ the dialogs ==========================================================
if part dialogs; then
# Alt+O: the typed path, as where no file chooser is installed (ZELKORA_FILE_CHOOSER=typed).
ZELKORA_ENV=(ZELKORA_FILE_CHOOSER=typed)
start_zelkora
ZELKORA_ENV=()
# Alt+O, the path typed in the window's dialog and Enter: the file is sent.
send_typed "Alt+O: a path typed in the window's dialog is sent"
entry_empty && pass "what was typed in the dialog never reached the calculator" || fail "the entry line holds keys"
xdotool key alt+o
sleep 0.5
xdotool type --delay 20 "$WORK/no-such.83p"
xdotool key Return
sleep 0.3
xdotool key Escape
sleep 0.5
! grep -q 'no-such' err.txt && running && pass "a path to nothing is refused in the dialog, Escape cancels" \
  || fail "a wrong path: stderr: $(cat err.txt)"
sent_times() { [ "$(grep -cxF "sent $WORK/prog.83p (PROG)" err.txt)" = "$1" ]; }
# After "No such file." the field keeps the keys: another path typed at once replaces the one
# refused, and Enter sends it.
for attempt in 1 2 3; do
  xdotool key alt+o
  sleep 0.5
  xdotool type --delay 20 "$WORK/no-such.83p"
  xdotool key Return
  sleep 0.1
  xdotool type --delay 20 "$WORK/prog.83p"
  xdotool key Return
  eventually sent_times $((attempt + 1)) \
    && pass "try $attempt: after No such file. the next path typed at once is taken" \
    || { fail "try $attempt: after No such file. the path typed next: stderr: $(cat err.txt)"; xdotool key Escape; }
  sleep 0.5
done
entry_empty || fail "after the typed paths the entry line holds keys"

# Alt+E arms a receive for the next variable: the program just sent goes back from the
# firmware's table (Y=, ENTER) into the current directory; MODE goes home again.
xdotool key alt+e
eventually said_out "Receive armed: the next variable the calculator sends goes to the current directory" \
  || fail "Alt+E: stdout: $(cat out.txt)"
tap F1 Return
eventually grep -q '^received .*PROG\.83p$' err.txt && [ -s PROG.83p ] \
  && pass "Alt+E: the variable the calculator sends next is received" \
  || fail "Alt+E: stderr: $(cat err.txt); $(ls)"
tap Escape
eventually entry_empty || fail "MODE after the table: the home screen did not come back"
leave
fi

if part images; then
# File > Save as and Open a RAM image through the typed path; Emulation > Cold start. The field
# starts with the image's name: Ctrl+A, and the typing replaces it.
ZELKORA_ENV=(ZELKORA_FILE_CHOOSER=typed)
start_zelkora
ZELKORA_ENV=()
type_path() {  # path
  sleep 0.5
  xdotool key ctrl+a
  sleep 0.3
  xdotool type --delay 20 "$1"
  xdotool key Return
}
menu_item File 3 0  # Save as...
type_path "$WORK/first"
eventually said_out "RAM image saved to: $WORK/first.83" && [ -s first.83 ] \
  && pass "File > Save as saves the image under the name typed, with the model's suffix" \
  || fail "Save as: stdout: $(cat out.txt); stderr: $(cat err.txt)"
eventually title_matches "^Zelkora TI-83 first.83 - saved first.83$" \
  && pass "the title says so, and names the image, which is not image.83" \
  || fail "Save as: title $(xdotool getwindowname "$WID")"
tap 7
menu_item File 3 0
type_path "$WORK/second.83"
eventually said_out "RAM image saved to: $WORK/second.83" || fail "Save as second.83: $(cat out.txt)"
menu_item File 3 0
type_path "$WORK/third.86"
eventually said_out "RAM image saved to: $WORK/third.86.83" && [ ! -e third.86 ] \
  && pass "File > Save as completes a suffix that names another model" \
  || fail "Save as third.86: stdout: $(cat out.txt); $(ls)"
menu_item File 1 0  # Open a RAM image...
type_path "$WORK/first.83"
sleep 0.5
xdotool key Return  # Save and open
eventually said_out "RAM image $WORK/first.83 loaded" && eventually entry_empty \
  && pass "File > Open a RAM image asks first, saves, and opens the one typed" \
  || fail "Open a RAM image: stdout: $(cat out.txt); stderr: $(cat err.txt)"
tap 5
menu_item Emulation 2 1  # Cold start...
sleep 0.5
xdotool key Return
eventually said_out "Cold start: the calculator starts afresh" && eventually entry_empty \
  && pass "Emulation > Cold start asks first and starts the calculator afresh" \
  || fail "Cold start: stdout: $(cat out.txt)"

# Alt+Q as F11: the way out with the image saved.
rm -f first.83
xdotool key alt+q
wait_exit
exec 3>&-
[ "$status" = 0 ] && said_out "RAM image saved to: $WORK/first.83" && [ "$(stat -c %s first.83)" = 33580 ] \
  && pass "Alt+Q ends with the RAM image saved" || fail "Alt+Q: status $status, stdout: $(cat out.txt)"

fi

# --- the typed path where zenity is not on PATH, and zenity itself ----------------------------------
if part choosers; then
ZELKORA_ENV=(PATH="$WORK/nozenity")
start_zelkora
ZELKORA_ENV=()
send_typed "without zenity on PATH the dialog asks for a path"
leave

# What the program asks zenity for: a stand-in on PATH writes down its arguments and cancels.
# The folder the typed path was chosen in is the last folder, kept for the next run.
grep -qxF "folder = $WORK" "$XDG_CONFIG_HOME/zelkora/settings" \
  && pass "the folder of the last choice is kept in the settings" \
  || fail "the settings after a typed choice: $(cat "$XDG_CONFIG_HOME/zelkora/settings")"
mkdir fakezenity
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/zenity-args.txt"\nexit 1\n' "$WORK" > fakezenity/zenity
chmod +x fakezenity/zenity
# Alt+O with the stand-in on PATH: its arguments in zenity-args.txt.
send_with_fake_zenity() {
  rm -f zenity-args.txt
  ZELKORA_ENV=(PATH="$WORK/fakezenity:$PATH")
  start_zelkora
  ZELKORA_ENV=()
  xdotool key alt+o
  eventually exists zenity-args.txt
  sleep 0.3
}
send_with_fake_zenity
grep -qxF -- "--filename=$WORK/" zenity-args.txt && pass "zenity opens in the current folder, not on Recent" \
  || fail "zenity's arguments: $(cat zenity-args.txt)"
grep -q -- '^--file-filter=Calculator files .* | \*\.82? \*\.83? \*\.85? \*\.86?$' zenity-args.txt \
  && grep -q -- '^--file-filter=ROM images' zenity-args.txt && grep -q -- '^--file-filter=RAM images' zenity-args.txt \
  && grep -q -- '^--file-filter=All files | \*$' zenity-args.txt \
  && pass "with filters for calculator files, RAM and ROM images" || fail "zenity's filters: $(cat zenity-args.txt)"
leave
# Where no file is current (Send files), the chooser opens in the folder the settings kept.
mkdir -p kept
sed -i "s|^folder = .*|folder = $WORK/kept|" "$XDG_CONFIG_HOME/zelkora/settings"
send_with_fake_zenity
grep -qxF -- "--filename=$WORK/kept/" zenity-args.txt && pass "the next run's chooser opens in the folder kept" \
  || fail "with folder = $WORK/kept: zenity's arguments: $(cat zenity-args.txt)"
leave

if command -v zenity > /dev/null; then
  start_zelkora
  xdotool key alt+o
  ZW=$(timeout 10 xdotool search --sync --name '^Send files to the calculator$' | head -1)
  if [ -n "$ZW" ]; then
    xdotool windowfocus --sync "$ZW"
    sleep 1  # GTK's chooser reads its folder first
    xdotool key ctrl+l  # the location field
    sleep 0.5
    xdotool type --delay 30 "$WORK/prog.83p"
    sleep 0.5
    xdotool key Return
    eventually said_err "sent $WORK/prog.83p (PROG)" && pass "a file chosen in zenity's chooser is sent" \
      || fail "zenity: stderr: $(cat err.txt)"
  else
    fail "Alt+O: zenity's chooser did not appear"
  fi
  xdotool windowfocus --sync "$WID"
  leave
fi

fi

# ================================ the menus with the mouse ============================================
if part menus; then
start_zelkora
rm -f image.83 snapshot*.png snapshot.bmp

menu_item File 2 0  # Save the RAM image
eventually exists image.83 && running && pass "File > Save the RAM image saves it, as Alt+S does" \
  || fail "File > Save: $(ls)"
menu_item Tools 0 0  # PNG snapshot
eventually said_out "Snapshot written to snapshot-0001.png and snapshot-0001-4x.png" \
  && pass "Tools > PNG snapshot writes the PNGs, as Alt+P does" || fail "Tools > PNG: stdout: $(cat out.txt)"
menu_item View 2 0  # Keypad
eventually has_size 400x293 && pass "View > Keypad hides the keypad, as Alt+K does" \
  || fail "View > Keypad: ${WIDTH}x$HEIGHT"
menu_item View 2 0
eventually has_size 400x749 || fail "View > Keypad again: ${WIDTH}x$HEIGHT"
calculator_layout 96 1

# The right click's menu: the same menus, each a submenu (clicked near the left edge, so that
# the submenus open to its right).
xdotool mousemove --window "$WID" 20 400 click 3
sleep 0.4
xdotool mousemove --window "$WID" 60 $((415 + 4 * 19)) click 1  # Tools
sleep 0.4
xdotool mousemove --window "$WID" 190 $((415 + 4 * 19 + 2 * 19))  # BMP snapshot
sleep 0.3
xdotool click 1
eventually exists snapshot.bmp && pass "right click > Tools > BMP snapshot writes it, as Alt+B does" \
  || fail "right click > Tools > BMP: $(ls)"

# Escape closes a menu of the bar or the right click's menu, and the calculator never sees it
# (Escape is CLEAR, which would close the variable table that Y= (F1) opens); a right click while a menu is open closes it and chooses nothing.
# A menu shows where its pixels differ from the calculator's under it.
not() { ! "$@"; }
unchanged_at() { shoot && [ "$(colour "$1" "$2")" = "$3" ]; }
changed_at() { ! unchanged_at "$@"; }
tap F1
eventually not entry_empty || fail "Y= (F1): no variable table"
shoot
under_file=$(colour 63 150) under_context=$(colour 60 420)
xdotool mousemove --window "$WID" "${MENU_X[File]}" 10 click 1
eventually changed_at 63 150 "$under_file" || fail "File: no menu shown"
tap Escape
eventually unchanged_at 63 150 "$under_file" && sleep 0.3 && ! entry_empty \
  && pass "Escape closes the File menu, and the calculator never sees it" \
  || fail "Escape in the File menu: menu shown or the entry cleared"
xdotool mousemove --window "$WID" 20 400 click 3
eventually changed_at 60 420 "$under_context" || fail "right click: no menu shown"
tap Escape
eventually unchanged_at 60 420 "$under_context" && sleep 0.3 && ! entry_empty \
  && pass "Escape closes the right click's menu, and the calculator never sees it" \
  || fail "Escape in the right click's menu: menu shown or the entry cleared"
before=$(stat -c %.9Y image.83)
xdotool mousemove --window "$WID" "${MENU_X[File]}" 10 click 1
eventually changed_at 63 150 "$under_file" || fail "File again: no menu shown"
xdotool mousemove --window "$WID" $((MENU_X[File] + 40)) $((36 + 19 * 2)) click 3  # over Save
eventually unchanged_at 63 150 "$under_file" && sleep 0.5 && ! saved_again \
  && ! changed_at 60 420 "$under_context" \
  && pass "a right click over an open menu closes it, choosing nothing and opening no other" \
  || fail "right click over the File menu: still shown, or it saved"
tap Escape
eventually entry_empty && pass "with no menu open, Escape is the calculator's CLEAR" \
  || fail "Escape with no menu open: the variable table stays"

# Quit without saving asks first: Escape keeps the calculator, the answer leaves.
menu_item File 9 2  # Quit without saving...
sleep 0.3
xdotool key Escape
sleep 0.5
running && pass "File > Quit without saving asks first; Escape keeps the calculator running" \
  || fail "it quit without asking"
menu_item File 9 2
sleep 0.3
xdotool key Return
wait_exit
[ "$status" = 0 ] && said_out "RAM image not saved" && pass "... and Enter quits without saving" \
  || fail "quit without saving: status $status, stdout: $(cat out.txt)"
exec 3>&-
fi

# ================================ a narrow window =====================================================
# At the TI-83's least scale the window is 300 pixels wide: each menu fits in it, its shortcuts
# shortened to their first key where the whole ones would not, so that none is cut at the edge:
# narrower than the window, it leaves one of the window's side columns as it was.
if part narrow; then
start_zelkora -scale 3
[ "$WIDTH" = 300 ] || fail "-scale 3: ${WIDTH}x$HEIGHT, want 300 wide"
column() {  # x last-row: the colours of a column of the window, under the bar
  for y in $(seq 26 6 "$2"); do colour "$1" "$y"; done | tr '\n' ,
}
# The bar's titles close up to fit the narrower window.
MENU_X=([File]=19 [Edit]=50 [Emulation]=100 [View]=155 [Tools]=194)
for menu in File:220 Tools:110; do
  name=${menu%:*} bottom=${menu#*:}
  shoot
  left=$(column 1 "$bottom") right=$(column $((WIDTH - 2)) "$bottom")
  under=$(colour $((MENU_X[$name] + 10)) 60)
  xdotool mousemove --window "$WID" "${MENU_X[$name]}" 10 click 1
  sleep 0.6
  shoot
  [ "$(colour $((MENU_X[$name] + 10)) 60)" != "$under" ] && { [ "$(column 1 "$bottom")" = "$left" ] || [ "$(column $((WIDTH - 2)) "$bottom")" = "$right" ]; } \
    && pass "in a 300-pixel window the $name menu is narrower than the window: nothing cut" \
    || fail "$name menu in a 300-pixel window: not shown, or as wide as the window"
  tap Escape
  sleep 0.3
done
leave
fi

# ================================ the UI size =========================================================
# View > UI size > 200 %: the menus drawn twice as large at once, the bar's strip with them; the
# TI-83 then takes scale 3 (at 4 the window would no longer fit 1024 x 768), and the window is
# as wide as the bar's titles (closed up as far as they may be), the calculator centred. The
# next run starts so.
if part uisize; then
start_zelkora
has_size 400x749 || fail "at the start: ${WIDTH}x$HEIGHT"
xdotool mousemove --window "$WID" "${MENU_X[View]}" 10 click 1
sleep 0.4
xdotool mousemove --window "$WID" $((MENU_X[View] + 40)) $((36 + 19))  # UI size
sleep 0.4
# Its submenu opens at the left of the View menu, where the window has room: 200 % is its 4th.
xdotool mousemove --window "$WID" $((MENU_X[View] - 60)) $((36 + 19 + 3 * 19))
sleep 0.3
xdotool click 1
big() { window_size && [ "$HEIGHT" = $((546 + 2 * MENU_BAR)) ] && [ "$WIDTH" -ge 500 ] && [ "$WIDTH" -le 700 ]; }
eventually big && pass "View > UI size > 200 %: the bar doubles, the window widens to its titles (${WIDTH}x$HEIGHT)" \
  || fail "View > UI size > 200 %: ${WIDTH}x$HEIGHT"
size=${WIDTH}x$HEIGHT
shoot
[ "$(colour 3 $((MENU_BAR + 10)))" = "$(colour 3 2)" ] && [ "$(colour 3 $((2 * MENU_BAR + 2)))" != "$(colour 3 2)" ] \
  && pass "the strip is the bar's, down to its new height" || fail "the bar's strip at 200 %"
leave
grep -qx 'ui_size = 200' "$XDG_CONFIG_HOME/zelkora/settings" && pass "the settings keep it" \
  || fail "settings: $(cat "$XDG_CONFIG_HOME/zelkora/settings")"
start_zelkora
eventually has_size "$size" && pass "the next run starts at that UI size ($size)" \
  || fail "the next run: ${WIDTH}x$HEIGHT, want $size"
leave
fi

# ================================ full screen =========================================================
# Alt+Enter and View > Full screen, under a window manager (openbox): the desktop's full screen
# (1024 x 768 here), then the window as it was; the calculator's ENTER never sees Alt+Enter.
if part fullscreen; then
if ! command -v openbox > /dev/null; then echo "skipped: no openbox"; exit 77; fi
start_window_manager
start_zelkora
window_size
was=${WIDTH}x$HEIGHT
xdotool key alt+Return
eventually has_size 1024x768 && pass "Alt+Enter shows the calculator full screen" \
  || fail "Alt+Enter: ${WIDTH}x$HEIGHT, want 1024x768"
xdotool key alt+Return
eventually has_size "$was" && calculator_layout 96 1 && sleep 0.3 && entry_empty \
  && pass "Alt+Enter again: the window as it was, and no ENTER typed" \
  || fail "Alt+Enter again: ${WIDTH}x$HEIGHT (want $was), or the entry holds something"
MENU_X[View]=155  # in a 300-pixel window (under openbox's frame) the titles close up
menu_item View 6 0  # Full screen
eventually has_size 1024x768 && pass "View > Full screen does it too" || fail "View > Full screen: ${WIDTH}x$HEIGHT"
# Left in full screen, the next run starts so; left in its window, in its window.
leave
grep -qx 'full_screen = on' "$XDG_CONFIG_HOME/zelkora/settings" \
  || fail "full screen at the end: settings $(cat "$XDG_CONFIG_HOME/zelkora/settings")"
start_zelkora
eventually has_size 1024x768 && pass "the next run starts full screen, as the last ended" \
  || fail "the next run after full screen: ${WIDTH}x$HEIGHT"
xdotool key alt+Return
eventually has_size "$was" || fail "Alt+Enter after starting full screen: ${WIDTH}x$HEIGHT"
leave
grep -qx 'full_screen = off' "$XDG_CONFIG_HOME/zelkora/settings" && pass "and in its window again after that" \
  || fail "full screen left: settings $(cat "$XDG_CONFIG_HOME/zelkora/settings")"
fi

[ "$failures" -eq 0 ] || echo "stderr: $(cat err.txt)"
finish
