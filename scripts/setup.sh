#!/usr/bin/env bash
# Installs the Debian packages that building and running Zelkora need (setup.sh run), those
# and what its Debian package needs (setup.sh deb), or all that and what testing and
# benchmarking it need too (setup.sh test, the default).
# Only what is missing is installed; the list of what is installed is printed first, and the
# package manager's output only when it fails.
# While another package manager works (apt, unattended upgrades, a software centre), it holds
# dpkg's and apt's locks: setup waits for it, saying so once, for up to
# ZELKORA_SETUP_LOCK_WAIT seconds (default 300), and then fails with the holder's process id.
# ZELKORA_SETUP_LOCKS, the lock files to look at, is for the tests.
set -euo pipefail

# What building and running need (make, make run): setup.sh run.
RUN_PACKAGES=(
  cmake g++ make pkg-config          # the build
  ninja-build                        # the build's generator (it compiles in parallel more)
  libsdl2-dev                        # window, keyboard and sound
  libsdl2-ttf-dev libfontconfig-dev  # the keypad's labels: TrueType text, the font found by name
  fonts-dejavu-core                  # the font the labels are drawn in
  libpng-dev libgif-dev              # PNG snapshots and GIF recordings of the LCD
  libasound2-dev                     # quiets the ALSA library when there is no sound device
  libx11-dev                         # the window's drops from a file manager (XDND)
  pasmo                              # assembler for the project's own calculator firmware
  libticalcs-dev libticables-dev     # file transfer: the TI link protocol and its cables
  libtifiles-dev libticonv-dev       # file transfer: calculator files and their character set
  libusb-1.0-0-dev                   # needed by pkg-config ticables2
  libimgui-dev                       # menus, dialogs and the debugger's panes (Dear ImGui)
  libedit-dev                        # line editing and history in the terminal monitor
  zenity                             # the desktop's file chooser for the menus' dialogs
)

# What the Debian package needs as well (make deb): setup.sh deb.
DEB_PACKAGES=(
  python3 pandoc                     # the man pages, written from docs/manual.md
  dpkg-dev fakeroot file             # CPack's Debian package, its dependencies by dpkg-shlibdeps
)

# What the tests, the benchmarks and the browser build need as well (make test, make web,
# make bench): setup.sh test.
TEST_PACKAGES=(
  libgtest-dev                       # unit tests
  clang libclang-rt-14-dev           # libFuzzer target
  clang-format                       # the house style's layout, checked by CI
  xvfb xdotool x11-apps imagemagick  # real-window tests under a virtual X server
  x11-xkb-utils                      # tests: another keyboard layout (setxkbmap)
  openbox x11-utils                  # tests: a real window manager, which frames the window (xprop)
  x11-xserver-utils                  # tests: the desktop's Xft.dpi set with xrdb
  xclip                              # tests: the clipboard pasted from and the screen copied to
  valgrind                           # instruction counts for the benchmarks
  binutils-z80                       # Z80 objdump, the debugger tests' independent disassembler
  socat                              # tests: two linked calculators on a pseudo-terminal pair
  emscripten binaryen                # the browser build (make web), and its module's optimiser
  librsvg2-bin                       # the browser build: the web app's icons from their SVG
  chromium chromium-driver           # tests of the web page in a real browser
  python3-selenium                   # drives that browser
  python3                            # tests: the checker of the docs' examples
  python3-mpmath                     # tests: the oracle of the firmware's functions
  python3-numpy                      # tests: the recorded sound's spectrum
  desktop-file-utils appstream       # tests: the installed desktop entry and metainfo checked
  lintian man-db                     # tests: the package checked, the man pages rendered
  shared-mime-info                   # tests: the file types read as the desktop reads them
)

case "${1:-test}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  deb) PACKAGES=("${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: setup.sh [run|deb|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

read -r -a LOCKS <<< "${ZELKORA_SETUP_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
LOCK_WAIT=${ZELKORA_SETUP_LOCK_WAIT:-300}

# The process that holds one of the locks (apt and dpkg take fcntl locks, which the kernel
# lists in /proc/locks by device and inode), or nothing.
lock_holder() {
  local f id
  for f in "${LOCKS[@]}"; do
    [ -e "$f" ] || continue
    id=$(stat -L -c '%Hd %Ld %i' "$f" | { read -r major minor inode; printf '%02x:%02x:%s' "$major" "$minor" "$inode"; })
    awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks
  done | head -n 1
}

wait_for_package_manager() {
  local holder waited=0
  holder=$(lock_holder)
  [ -z "$holder" ] && return 0
  echo "setup: another package manager is at work (process $holder, $(cat "/proc/$holder/comm" 2> /dev/null || echo gone)): waiting up to $LOCK_WAIT seconds for it to finish"
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ "$waited" -ge "$LOCK_WAIT" ]; then
      echo "setup: the package manager (process $holder) still holds its lock after $LOCK_WAIT seconds; let it finish, or end it, and run this again" >&2
      exit 1
    fi
    sleep 2
    waited=$((waited + 2))
  done
}

# One line says what is installed; the package manager's own output is shown only when it fails.
echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
wait_for_package_manager
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" update -qq &&
       $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" install -y -qq --no-install-recommends "${missing[@]}"; } \
    > "$log" 2>&1; then
  cat "$log"
  echo "setup: installing ${missing[*]} failed" >&2
  exit 1
fi
