#!/usr/bin/env bash
# The real program on Zelkora's own firmware in a real window on a virtual X server, on all
# four models: keys typed at 25 a second (and a burst of them at once) give the LCD that a
# script's `type` and `press` give, none lost; the window fits the screen it starts on: on an
# 800 x 600 screen it lies wholly inside with the whole calculator, and on a 640 x 480 one it
# shows the LCD alone.
# With -keys typed, "7*6+1" and Enter typed (Shift for * and + on a US keyboard, other keys on a
# German one) give the LCD of the script's 7 MUL 6 ADD 1 ENTER, and Shift alone is 2nd. The settings file keeps the
# keyboard mode, the menu bar and the speed from one run to the next.
# Under a window manager (openbox): the user's key map presses its calculator keys, by a PC
# key's name in both modes and by a character typed, each bad line said once and the rest
# taken; Edit > Paste types the clipboard's "7*6+1" and a line's end as the script's keys, and
# Edit > Copy screen offers the LCD as a PNG with the pixels of Print Screen's picture.
# Exit 77 (skipped) when Xvfb or xdotool is missing.
#
#   desktop_keys_test.sh ZELKORA FIRMWARE_DIR [screens|typing MODEL|typed MODEL|settings|keymap|clipboard]
# With a part, only its checks run (typing on one model), each part a test of its own so that
# they run side by side.
set -uo pipefail

ZELKORA=$(readlink -f "$1")
FIRMWARE=$(readlink -f "$2")
PART=${3:-all}
TYPED_MODELS=${4:-82 83 85 86}
. "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
skip_without Xvfb xdotool
require_tools xwd convert cmp setxkbmap

ZELKORA_PID=
kill_at_exit ZELKORA_PID
suppress_x_leaks
make_work_dir
export SDL_AUDIODRIVER=dummy

lcd_width() { case $1 in 82 | 83) echo 96 ;; *) echo 128 ;; esac; }

start_zelkora() {  # model option...
  local model=$1
  shift
  "$ZELKORA" "$model" -rom "$FIRMWARE/ti$model.rom" "$@" > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window "$(title_of "$model")"
}

leave() {
  xdotool key F12
  wait_exit
  [ "$status" = 0 ] || fail "F12: status $status, stderr: $(tail -3 err.txt)"
}

# ============================ the window on small screens ===========================================
# Wholly inside the screen, and with the keypad where its smallest scale fits.
if part screens; then
for screen in 800x600 640x480; do
  start_xvfb "$screen"
  sw=${screen%x*} sh=${screen#*x}
  for model in 82 83 85 86; do
    rm -f "image.$model"
    start_zelkora "$model"
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    scale=$((WIDTH / ($(lcd_width "$model") + 4)))
    rows=$(((HEIGHT - MENU_BAR) / scale))
    what="TI-$model on $screen: ${WIDTH}x$HEIGHT at ($X, $Y)"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$sw" ] && [ $((Y + HEIGHT)) -le "$sh" ] \
      && pass "$what: wholly on the screen" || fail "$what: not wholly on the screen"
    if [ "$screen" = 800x600 ]; then
      [ "$rows" = 182 ] && [ "$scale" -ge 3 ] && pass "$what: the whole calculator at ${scale}x" \
        || fail "$what: $rows LCD pixels high at ${scale}x, want the LCD and keypad (182)"
    else
      [ "$rows" = 68 ] && pass "$what: the LCD alone at ${scale}x" \
        || fail "$what: $rows LCD pixels high at ${scale}x, want the LCD alone (68)"
    fi
    leave
  done
  stop_xvfb
done
fi

# ============================ typing ================================================================
if part typing || part typed || part settings || part keymap || part clipboard; then
start_xvfb

# The LCD's home screen (below the status line, whose tick count runs on real time) as 0 for a
# dark pixel and 255 for a light one, from a picture of the LCD at any whole scale.
home_screen() {  # picture width out.gray
  convert "$1" -sample "${2}x64!" -crop "${2}x56+0+8" +repage -colorspace gray -threshold 40% -depth 8 "gray:$3"
}

# The window's LCD now, into window.gray.
shoot_home() {  # width
  xwd -silent -id "$WID" > shot.xwd &&
    convert xwd:shot.xwd -crop "$(($1 * SCALE))x$((64 * SCALE))+$LCD_X+$LCD_Y" +repage shot-lcd.png &&
    home_screen shot-lcd.png "$1" window.gray
}

# Up to 10 seconds for the window's home screen to match the script's.
shows_reference() {  # width
  for _ in $(seq 50); do
    shoot_home "$1" && cmp -s window.gray reference.gray && return 0
    sleep 0.2
  done
  return 1
}

# The script's LCD after its lines (given as printf's arguments), from a fresh calculator.
reference() {  # model width line...
  local model=$1 width=$2
  shift 2
  rm -f "image.$model"
  { echo 'wait 1s'; printf '%s\n' "$@"; echo 'wait 1s'; echo 'screenshot reference.png'; } > keys.txt
  "$ZELKORA" "$model" -rom "$FIRMWARE/ti$model.rom" -script keys.txt > /dev/null 2> err.txt \
    || { fail "TI-$model: the script: $(cat err.txt)"; return 1; }
  home_screen reference.png "$width" reference.gray
}

if part typed; then
for model in $TYPED_MODELS; do
  width=$(lcd_width "$model")
  for layout in us de; do
    setxkbmap -display "$DISPLAY" -layout "$layout" || { fail "setxkbmap -layout $layout"; continue; }
    reference "$model" "$width" 'press 7' 'press MUL' 'press 6' 'press ADD' 'press 1' 'press ENTER' || continue
    rm -f "image.$model"
    start_zelkora "$model" -keys typed
    calculator_layout "$width" 1
    sleep 1
    xdotool type --delay 40 '7*6+1'
    xdotool key Return
    shows_reference "$width" && pass "TI-$model, $layout keyboard, keys as typed: 7*6+1 Enter is 7 MUL 6 ADD 1 ENTER" \
      || fail "TI-$model, $layout keyboard, keys as typed: 7*6+1 Enter, the home screen differs from the script's"
    if [ "$layout" = us ]; then
      # Shift alone is 2nd; Shift for a character is none; Shift held over Up is 2nd held; the
      # letter of an Alt shortcut types nothing.
      rm -f record-0001.txt
      xdotool key alt+r
      sleep 0.3
      xdotool key alt+m alt+m  # an Alt shortcut's letter types nothing
      sleep 0.3
      xdotool key shift
      sleep 0.3
      xdotool key shift+8
      sleep 0.3
      xdotool keydown shift sleep 0.1 key Up sleep 0.1 keyup shift
      sleep 0.3
      xdotool key alt+r
      for _ in $(seq 50); do [ -s record-0001.txt ] && break; sleep 0.1; done
      keys=$(grep -E '^(hold|release) ' record-0001.txt | tr '\n' ' ')
      [ "$keys" = "hold 2ND release 2ND hold MUL release MUL hold 2ND hold UP release UP release 2ND " ] \
        && pass "TI-$model, keys as typed: Alt+M none, Shift alone 2nd, Shift+8 MUL, Shift held over Up 2nd held" \
        || fail "TI-$model, keys as typed: Shift, Shift+8, Shift held over Up recorded as: $keys"
    fi
    leave
  done
  setxkbmap -display "$DISPLAY" -layout us
done
fi

# ============================ the settings file =====================================================
# Kept from one run to the next, the command line over it for its own run; a damaged one is
# said once and ignored; a config folder that cannot be made costs the settings only; the ROM
# last used stands in where a start would find none.
if part settings; then
  settings=$XDG_CONFIG_HOME/zelkora/settings
  reference 83 96 'press 7' 'press MUL' 'press 6' 'press ADD' 'press 1' 'press ENTER'
  rm -f image.83
  mkdir -p "${settings%/*}"
  printf '# by hand\nkeys = typed\nsound = off\nvolume = 50\nlater = a name of a newer version\n' > "$settings"
  start_zelkora 83 -speed 100
  window_size
  tall=$HEIGHT
  xdotool key alt+m
  sleep 0.5
  leave
  grep -qx 'keys = typed' "$settings" && grep -qx 'menu_bar = off' "$settings" && ! grep -q speed "$settings" \
    && grep -qx 'sound = off' "$settings" && grep -qx 'volume = 50' "$settings" \
    && pass "settings: written at the end of a run, what the command line set left out" \
    || fail "settings: the file after a run: $(cat "$settings" 2>&1)"

  rm -f image.83
  start_zelkora 83
  window_size
  [ "$HEIGHT" = $((tall - MENU_BAR)) ] && pass "settings: the next run starts without the menu bar" \
    || fail "settings: the next run is $HEIGHT px tall, want $((tall - MENU_BAR)) (no menu bar)"
  MENU_BAR=0 calculator_layout 96 1
  sleep 1
  xdotool type --delay 40 '7*6+1'
  xdotool key Return
  shows_reference 96 && pass "settings: the next run types as typed" || fail "settings: the next run does not type as typed"
  leave
  start_zelkora 83 -keys position
  xdotool key alt+m
  sleep 0.5
  leave
  grep -qx 'keys = typed' "$settings" && grep -qx 'menu_bar = on' "$settings" \
    && pass "settings: -keys position for its run only, the rest kept" || fail "settings: after -keys position: $(cat "$settings")"

  printf 'menu_bar = off\nscale = 99\n' > "$settings"
  start_zelkora 83
  window_size
  [ "$(grep -c 'settings' err.txt)" = 1 ] && grep -q "settings ignored: $settings: line 2: scale = 99" err.txt \
    && [ "$HEIGHT" = "$tall" ] && pass "settings: a damaged file is said once and ignored whole" \
    || fail "settings: a damaged file: ${HEIGHT} px tall, stderr: $(cat err.txt)"
  leave
  grep -qx 'scale = 99' "$settings" && fail "settings: the damaged file was left" || pass "settings: a damaged file is written again"

  # The ROM each model last ran on: a run given no -rom, in a folder with no ROM of the model's
  # name, starts on it and says so; with none kept the start fails as ever.
  grep -qxF "rom_83 = $FIRMWARE/ti83.rom" "$settings" && pass "settings: the ROM the TI-83 ran on is kept" \
    || fail "settings: no rom_83 line: $(cat "$settings")"
  mkdir -p noroms
  (cd noroms && exec "$ZELKORA" 83) > out.txt 2> err.txt &
  ZELKORA_PID=$!
  focus_window "$(title_of 83)"
  grep -qxF "zelkora: no ti83.rom here: starting on the ROM last used, $FIRMWARE/ti83.rom" err.txt \
    && pass "settings: with no ROM here the TI-83 starts on the one it last ran on, and says so" \
    || fail "settings: a start with no ROM here: stderr $(cat err.txt)"
  leave
  rm -f noroms/image.83
  (cd noroms && XDG_CONFIG_HOME=$WORK/fresh exec "$ZELKORA" 83) > out.txt 2> err.txt
  status=$?
  [ "$status" != 0 ] && grep -q "Zelkora's own free firmware for the TI-83" err.txt \
    && pass "settings: with no ROM kept, a start with no ROM here fails as ever (status $status)" \
    || fail "settings: no ROM kept: status $status, stderr $(cat err.txt)"

  printf 'not a folder\n' > "$WORK/plain"
  XDG_CONFIG_HOME=$WORK/plain start_zelkora 83
  leave
  grep -q "settings not saved: $WORK/plain/zelkora/settings" err.txt \
    && pass "settings: a config folder that cannot be made is said, the run ends as ever" \
    || fail "settings: an unwritable config folder: stderr: $(cat err.txt)"
fi

# A window manager that frames and focuses the window, as on a desktop.
start_openbox() {
  skip_without openbox xprop
  start_window_manager || fail "openbox did not start: $(cat openbox.log)"
}

# The calculator keys a key recording (Alt+R) saw while the command ran, as "hold X release X".
recorded_keys() {  # command...
  rm -f record-0*
  xdotool key alt+r
  sleep 0.3
  "$@"
  sleep 1.5  # the queue's last keys reach the calculator, also on a loaded machine
  xdotool key alt+r
  for _ in $(seq 50); do [ -s record-0001.txt ] && break; sleep 0.1; done
  grep -E '^(hold|release) ' record-0001.txt | tr '\n' ' ' | sed 's/ $//'
}

# ============================ the user's key map ====================================================
if part keymap; then
  start_openbox
  mkdir -p "$XDG_CONFIG_HOME/zelkora"
  # Line 4 names no PC key, line 5 no key of the TI-83, line 7 maps nothing; the rest is taken.
  printf '%s\n' '# my keys' 'Insert = ADD' 'F9 = 2nd sin' 'Hyper Left = MUL' 'Right Ctrl = FROB' \
    '~ = 2ND POWER' 'Delete' 'U+0040 = x²  # a comment' 'Q = COS' > "$XDG_CONFIG_HOME/zelkora/keys"
  rm -f image.83
  start_zelkora 83
  press_mapped() { xdotool key Insert; sleep 0.3; xdotool key F9; sleep 0.3; xdotool key q; }
  keys=$(recorded_keys press_mapped)
  [ "$keys" = "hold ADD release ADD hold 2ND release 2ND hold SIN release SIN hold COS release COS" ] \
    && pass "key map, keys by place: Insert is ADD, F9 is 2ND SIN (a name in lower case), the Q key COS" \
    || fail "key map, keys by place: Insert, F9 and Q recorded as: $keys"
  bad=$(grep -c 'key map' err.txt)
  grep -q "key map $XDG_CONFIG_HOME/zelkora/keys: line 4 ignored: Hyper Left = MUL: no PC key is named Hyper Left" err.txt \
    && grep -q "line 5 ignored: Right Ctrl = FROB: the TI-83 has no key FROB" err.txt \
    && grep -q "line 7 ignored: Delete: no PC key = calculator key" err.txt && [ "$bad" = 3 ] \
    && pass "key map: each bad line said once on stderr with its number" \
    || fail "key map: the bad lines said as: $(cat err.txt)"
  leave
  [ "$(grep -c 'key map' err.txt)" = 3 ] || fail "key map: the bad lines said again at the end: $(cat err.txt)"

  rm -f image.83
  start_zelkora 83 -keys typed
  type_signs() { xdotool type --delay 100 '~@'; sleep 0.3; xdotool key Insert; }
  keys=$(recorded_keys type_signs)
  [ "$keys" = "hold 2ND release 2ND hold POWER release POWER hold SQUARE release SQUARE hold ADD release ADD" ] \
    && pass "key map, keys as typed: ~ typed is 2ND POWER, @ (U+0040) the x² key, Insert still ADD" \
    || fail "key map, keys as typed: ~, @ and Insert recorded as: $keys"
  leave
  stop_window_manager
fi

# ============================ the clipboard =========================================================
if part clipboard; then
  require_tools xclip compare
  start_openbox
  reference 83 96 'press 7' 'press MUL' 'press 6' 'press ADD' 'press 1' 'press ENTER'
  rm -f image.83
  start_zelkora 83
  calculator_layout 96 1
  sleep 1
  printf '7*6+1\n' | xclip -selection clipboard
  xdotool key alt+v
  shows_reference 96 && pass "Edit > Paste (Alt+V): the clipboard's 7*6+1 and its line's end are 7 MUL 6 ADD 1 ENTER" \
    || fail "Edit > Paste: the home screen differs from the script's 7 MUL 6 ADD 1 ENTER"
  title_is '^Zelkora TI-83 - pasted 6 characters$' && pass "Edit > Paste: the title says what was pasted" \
    || fail "Edit > Paste: the title is $(xdotool getwindowname "$WID")"
  printf '2#3&#' | xclip -selection clipboard
  xdotool key alt+v
  title_is '^Zelkora TI-83 - pasted 2 characters; no TI-83 key for: #&$' \
    && pass "Edit > Paste: the characters the TI-83 has no key for named once in the title" \
    || fail "Edit > Paste of 2#3€#: the title is $(xdotool getwindowname "$WID")"

  # The screen on the clipboard: the same pixels as Print Screen's picture at the window's scale
  # (Alt+P: openbox keeps the Print key for itself), both taken while paused (Alt+W), as the LCD's
  # status line runs on.
  sleep 1  # the paste typed
  xdotool key alt+w
  title_is '^Zelkora TI-83 - help: Pause key - paused$' || fail "Alt+W: no pause"
  xdotool key alt+v  # a calculator that stands still takes nothing pasted
  for _ in $(seq 50); do xdotool getwindowname "$WID" | grep -q 'nothing pasted' && break; sleep 0.1; done
  [ "$(xdotool getwindowname "$WID")" = "Zelkora TI-83 - nothing pasted: the calculator is paused - paused" ] \
    && pass "Edit > Paste while paused: nothing typed, said so" \
    || fail "Edit > Paste while paused: the title is $(xdotool getwindowname "$WID")"
  xdotool key alt+x
  copied="Zelkora TI-83 - copied the screen ($((96 * SCALE)) x $((64 * SCALE)) PNG) - paused"
  for _ in $(seq 50); do [ "$(xdotool getwindowname "$WID")" = "$copied" ] && break; sleep 0.1; done
  [ "$(xdotool getwindowname "$WID")" = "$copied" ] || fail "Edit > Copy screen: the title is $(xdotool getwindowname "$WID")"
  xdotool key alt+p
  for _ in $(seq 50); do [ -s "snapshot-0001-${SCALE}x.png" ] && break; sleep 0.1; done
  targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o)
  timeout 5 xclip -selection clipboard -t image/png -o > copied.png
  echo "$targets" | grep -qx image/png && [ "$(head -c 8 copied.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] \
    && pass "Edit > Copy screen (Alt+X): the clipboard offers image/png, and gives a PNG" \
    || fail "Edit > Copy screen: targets $targets, $(wc -c < copied.png) bytes"
  differ=$(compare -metric AE copied.png "snapshot-0001-${SCALE}x.png" null: 2>&1)
  [ "$differ" = 0 ] && pass "Edit > Copy screen: the PNG's pixels are Print Screen's at ${SCALE}x" \
    || fail "Edit > Copy screen: $differ pixels differ from Print Screen's picture"
  xdotool key alt+w
  # Pasting while the picture is ours: no text, said so, no wait.
  xdotool key alt+v
  title_is '^Zelkora TI-83 - nothing to paste: the clipboard holds no text$' \
    && pass "Edit > Paste with the picture on the clipboard: nothing typed, said so" \
    || fail "Edit > Paste with the picture on the clipboard: the title is $(xdotool getwindowname "$WID")"
  # Paste again while a long paste is typed: it stops, and nothing more reaches the calculator.
  printf '%0200d' 0 | xclip -selection clipboard
  sleep 0.3
  xdotool key alt+v
  sleep 1
  xdotool key alt+v
  title_is '^Zelkora TI-83 - paste stopped$' && pass "Edit > Paste again while a paste is typed stops it" \
    || fail "Edit > Paste twice: the title is $(xdotool getwindowname "$WID")"
  keys=$(recorded_keys sleep 0.5)
  [ -z "$keys" ] && pass "Edit > Paste stopped: no key typed after" || fail "Edit > Paste stopped: then typed: $keys"
  # Another program takes the clipboard: the picture is no longer offered, text is pasted again.
  printf '9' | xclip -selection clipboard
  sleep 0.3
  xdotool key alt+v
  title_is '^Zelkora TI-83 - pasted 1 character$' && pass "Edit > Paste after another program took the clipboard: its text" \
    || fail "Edit > Paste after xclip took the clipboard: the title is $(xdotool getwindowname "$WID")"
  leave
fi

if part typing; then
for model in $TYPED_MODELS; do
  width=$(lcd_width "$model")
  rm -f "image.$model"
  # What a script's keys give, from a fresh calculator.
  printf 'wait 1s\ntype 1234567\npress ENTER\nwait 1s\nscreenshot reference.png\n' > keys.txt
  "$ZELKORA" "$model" -rom "$FIRMWARE/ti$model.rom" -script keys.txt > /dev/null 2> err.txt \
    || { fail "TI-$model: the script: $(cat err.txt)"; continue; }
  home_screen reference.png "$width" reference.gray

  # Typed at 25 keys a second in the window.
  start_zelkora "$model"
  calculator_layout "$width" 1
  sleep 1  # the firmware starts up
  xdotool type --delay 40 1234567
  xdotool key Return
  shows_reference "$width" && pass "TI-$model: 1234567 typed at 25 keys a second and Enter: the script's LCD" \
    || fail "TI-$model: typed at 25 keys a second, the home screen differs from the script's"

  # The same again, every key down and up at once: a burst faster than any scan.
  xdotool key BackSpace BackSpace
  sleep 0.5
  xdotool key 1 2 3 4 5 6 7 Return
  shows_reference "$width" && pass "TI-$model: a burst of keys, all down and up at once: none lost" \
    || fail "TI-$model: after a burst, the home screen differs from the script's"
  leave
done
fi
fi

finish
