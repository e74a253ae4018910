# The set-up shared by the scripts that run the real program in a real window on a virtual
# X server. Source it from bash; it defines functions and runs nothing by itself.
#
#   . "$(dirname "$(readlink -f "$0")")/../lib/xvfb.sh"
#   part view                       # PART is view or all: the checks of that part run
#   skip_without Xvfb xdotool       # exit 77 (skipped) when one is missing
#   require_tools pasmo xwd convert # exit 1 when one is missing
#   make_work_dir                   # WORK, removed at exit; the script now runs in it
#   kill_at_exit ZELKORA_PID        # the process in that variable is killed at exit, if set
#   suppress_x_leaks                # LSan leaves the X and SDL libraries' memory alone
#   start_xvfb [800x600]            # DISPLAY names a fresh virtual X server (1024x768)
#   focus_window '^Zelkora TI-83 - help: Pause key$'  # WID, WIDTH, HEIGHT, SCALE of its window
#   title_is '^Zelkora TI-83 - paused$' 10  # a window of that title within 10 (5) seconds
#   said '^Break 1: '               # the program printed that into out.txt within 5 seconds
#   calculator_layout 96 1          # SCALE, LCD_X, LCD_Y, KEYPAD_X, KEYPAD_Y of the LCD and keypad
#   key_centre 9 4                  # KEY_X, KEY_Y: the middle of a drawn key (row, column)
#   shoot                           # shot.rgb: the window's pixels; level X Y reads one
#   ... pass "what held" / fail "what did not" ...
#   finish                          # the summary; exit 1 if a check failed

XVFB_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# --- parts -------------------------------------------------------------------------------------
# A script in parts runs only the checks of the part named in PART (all: every part), each part
# a test of its own so that they run side by side:  if part frame; then ... fi
part() {  # name
  [ "${PART:-all}" = all ] || [ "$PART" = "$1" ]
}

# --- tools ---------------------------------------------------------------------------------------

# The test cannot run here at all: skipped.
skip_without() {  # tool...
  local tool
  for tool; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# The machine has the X server but lacks something the checks need: that is a failure.
require_tools() {  # tool...
  local tool
  for tool; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
  done
}

# --- the work directory and what is left running at exit -------------------------------------------

# Names of variables that hold a process id; a script empties one once it has waited for the
# process, so that a reused id is never killed. Killed in the order given, before Xvfb.
EXIT_KILLS=()
kill_at_exit() {  # variable...
  EXIT_KILLS+=("$@")
}

# A command run first at exit, for instance to close a pipe a process reads from.
AT_EXIT=

XVFB_PID=
OPENBOX_PID=
cleanup() {
  local name
  [ -n "$AT_EXIT" ] && eval "$AT_EXIT"
  for name in "${EXIT_KILLS[@]}" OPENBOX_PID XVFB_PID; do
    [ -n "${!name:-}" ] && kill "${!name}" 2> /dev/null
  done
  wait 2> /dev/null
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
}

make_work_dir() {
  WORK=$(mktemp -d)
  trap cleanup EXIT
  cd "$WORK" || exit 1
  # The program's settings file goes here, not to the user's (and one test's to no other).
  export XDG_CONFIG_HOME=$WORK/config
}

# --- checks ------------------------------------------------------------------------------------

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

finish() {
  [ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
  echo "all checks passed"
  exit 0
}

# --- the program under test --------------------------------------------------------------------

# Wait up to 5 seconds for the process in ZELKORA_PID to end by itself: its exit status in
# $status, or "timeout" when it still ran (then it is killed, so that it neither stays behind
# nor saves anything). ZELKORA_PID is empty afterwards.
wait_exit() {
  for _ in $(seq 50); do
    kill -0 "$ZELKORA_PID" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$ZELKORA_PID" 2> /dev/null; then
    kill -KILL "$ZELKORA_PID" 2> /dev/null
    wait "$ZELKORA_PID" 2> /dev/null
    status=timeout
  else
    wait "$ZELKORA_PID"
    status=$?
  fi
  ZELKORA_PID=
}

# Up to $2 (5) seconds for a window with a title that matches the pattern.
title_is() {  # title-pattern [seconds]
  timeout "${2:-5}" xdotool search --sync --name "$1" > /dev/null 2>&1
}

# Up to 5 seconds for the program to print a line that matches the grep pattern in out.txt.
said() {  # pattern
  local i
  for i in $(seq 50); do
    grep -q "$1" out.txt && return 0
    sleep 0.1
  done
  return 1
}

# The window's title while nothing else is to be said: the model and the help key.
title_of() {  # model
  echo "^Zelkora TI-$1 - help: Pause key\$"
}

# The menu bar's strip across the top of the window, in pixels (0 once it is hidden).
MENU_BAR=21

# Wait up to 10 seconds for the program's window with a title that matches the pattern and
# give it the focus: its id in WID, its size in WIDTH and HEIGHT, and in SCALE the whole number
# by which the 320 x 200 screen is scaled in it (centred below the menu bar, with -frame).
# Without a window the program's stderr (err.txt in the work directory) is shown and the test
# ends.
focus_window() {  # title-pattern
  WID=$(timeout 10 xdotool search --sync --name "$1" | head -1)
  [ -n "$WID" ] || { echo "FAIL: no window appeared; stderr: $(cat "$WORK/err.txt")"; exit 1; }
  xdotool windowfocus --sync "$WID"
  window_size
  local h=$((HEIGHT - MENU_BAR))
  SCALE=$((WIDTH / 320 < h / 200 ? WIDTH / 320 : h / 200))
}

window_size() {  # WIDTH, HEIGHT of the window WID now
  eval "$(xdotool getwindowgeometry --shell "$WID")"
}

# Where the calculator view puts the LCD in a window of WIDTH x HEIGHT: below the menu bar, the
# face (the LCD with its 2-pixel border, 68 rows, and with the keypad 114 rows more) at the
# largest whole scale that fits, at least 3 with the keypad, centred. SCALE, the LCD's top left
# corner LCD_X and LCD_Y, and the keypad's KEYPAD_X and KEYPAD_Y.
calculator_layout() {  # lcd-width with-keypad(1 or 0)
  local w=$(($1 + 4)) h=$((68 + $2 * 114)) room=$((HEIGHT - MENU_BAR))
  SCALE=$((WIDTH / w < room / h ? WIDTH / w : room / h))
  [ "$2" = 1 ] && [ "$SCALE" -lt 3 ] && SCALE=3
  KEYPAD_X=$(((WIDTH - w * SCALE) / 2))
  LCD_X=$((KEYPAD_X + 2 * SCALE))
  LCD_Y=$((MENU_BAR + (room - h * SCALE) / 2 + 2 * SCALE))
  KEYPAD_Y=$((LCD_Y + 66 * SCALE))
  LCD_WIDTH=$1
}

# The middle of a key of the drawn keypad (after calculator_layout), by its row (0 the top row,
# 9 the row of ON and ENTER) and column (0..4) in the calculator's grid: KEY_X, KEY_Y. The grid
# in layout units, 4 to an LCD pixel: columns 76 apart (100 on the wide models) from 14 (20),
# keys 68 (88) wide; rows 44 apart from 6, each with a 13-unit label strip above a key 28 high.
key_centre() {  # row column
  local margin=16 pitch=76 key_w=64
  [ "$LCD_WIDTH" = 128 ] && margin=20 pitch=100 key_w=88
  KEY_X=$((KEYPAD_X + (margin + $2 * pitch + key_w / 2) * SCALE / 4))
  KEY_Y=$((KEYPAD_Y + (6 + $1 * 44 + 17 + 11) * SCALE / 4))
}

# The window's pixels as RGB bytes in shot.rgb (and the capture in shot.xwd).
shoot() {
  window_size
  xwd -silent -id "$WID" > shot.xwd && convert xwd:shot.xwd -depth 8 rgb:shot.rgb
}

# The red level (0..255) of window pixel (x, y) in the last shot.
level() {  # x y
  od -An -tu1 -j $((($2 * WIDTH + $1) * 3)) -N1 shot.rgb | tr -d ' '
}

# The colour of window pixel (x, y) in the last shot, as "r g b".
colour() {  # x y
  od -An -tu1 -j $((($2 * WIDTH + $1) * 3)) -N3 shot.rgb | tr -s ' ' | sed 's/^ //'
}

# The X and SDL libraries keep some memory until the program ends; that is not a leak of ours,
# and a program's stderr says nothing of it.
suppress_x_leaks() {
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$XVFB_LIB_DIR/lsan.supp:print_suppressions=0"
}

# --- the virtual X server ------------------------------------------------------------------------

# Xvfb picks a free display itself and writes its number when it takes connections; the display
# counts as up once a client gets its geometry. Its log is xvfb.log in the work directory. The
# pointer starts in the top left corner of the screen, where no window is. The screen is
# 1024 x 768 unless another size is given, and further words are Xvfb's options (-dpi 192);
# stop_xvfb ends it, so that another can start. It never resets when its last client leaves
# (-noreset): the next program started would otherwise find it in the middle of the reset.
start_xvfb() {  # [WIDTHxHEIGHT [Xvfb option...]]
  local display= attempt size=${1:-1024x768}
  [ $# -gt 0 ] && shift
  # Xvfb looks for a free display among those it finds unlocked; with many servers starting at
  # once on a busy machine it can lose every race and give up: it is started again.
  for attempt in 1 2 3 4 5; do
    rm -f "$WORK/xvfb.display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset "$@" -nolisten tcp 3> "$WORK/xvfb.display" \
      > "$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    display=
    for _ in $(seq 100); do
      if [ -s "$WORK/xvfb.display" ]; then
        display=":$(head -1 "$WORK/xvfb.display")"
        DISPLAY=$display xdotool getdisplaygeometry > /dev/null 2>&1 && break
      fi
      kill -0 "$XVFB_PID" 2> /dev/null || break
      sleep 0.1
    done
    [ -n "$display" ] && DISPLAY=$display xdotool getdisplaygeometry > /dev/null 2>&1 && break
    stop_xvfb
    display=
    sleep "0.$attempt"
  done
  if [ -z "$display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$WORK/xvfb.log"
    exit 1
  fi
  export DISPLAY=$display
  xdotool mousemove 0 0  # the pointer away from every window: no key hovered
}

stop_xvfb() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null && wait "$XVFB_PID" 2> /dev/null
  XVFB_PID=
}

# A window manager that frames and focuses the windows, as on a desktop: openbox on the display
# start_xvfb opened, waited for until its check window is on the root (its output in
# openbox.log); 1 when it did not come up in five seconds. Stopped at exit, or by
# stop_window_manager before the display stops.
start_window_manager() {
  openbox > openbox.log 2>&1 &
  OPENBOX_PID=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}

stop_window_manager() {
  [ -n "$OPENBOX_PID" ] && kill "$OPENBOX_PID" 2> /dev/null && wait "$OPENBOX_PID" 2> /dev/null
  OPENBOX_PID=
}
