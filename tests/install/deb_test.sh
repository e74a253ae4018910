#!/usr/bin/env bash
# The Debian package of `make deb`, as a packager and a user meet it: its contents and computed
# dependencies, lintian, then (as root) installed with apt, checked as an installation under
# /usr (checks.sh), and removed, leaving nothing behind. Run by .ci/run after make deb.
#   deb_test.sh DEB BUILD SOURCE      BUILD: the package's build tree (its firmware compared)
set -uo pipefail
DEB=$(readlink -f "$1") FIRMWARE=$(readlink -f "$2")/firmware SOURCE=$(readlink -f "$3")
. "$(dirname "$(readlink -f "$0")")/checks.sh"
WORK=$(mktemp -d)
# A package this test installed is removed however the test ends.
INSTALLED=0
cleanup() {
  if [ "$INSTALLED" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y zelkora > /dev/null 2>&1
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

dpkg-deb -c "$DEB" | awk '{ print $6 }' > contents.txt
for f in ./usr/bin/zelkora ./usr/bin/zelkora-pack ./usr/share/zelkora/ti83.rom \
         ./usr/share/applications/zelkora.desktop ./usr/share/man/man1/zelkora.1.gz \
         ./usr/share/doc/zelkora/copyright ./usr/share/metainfo/org.zelkora.zelkora.metainfo.xml; do
  grep -qxF "$f" contents.txt || fail "$f is not in the package"
done
grep -v '^\./usr/' contents.txt | grep -qv '^\./$' && fail "files outside /usr: $(grep -v '^\./usr/' contents.txt | grep -v '^\./$')" ||
  pass "the package's $(grep -vc '/$' contents.txt) files are under /usr"
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libsdl2 libticalcs2 libpng16 fonts-dejavu-core; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
pass "Depends: $depends"
expect "lintian finds no error" lintian --fail-on error --tag-display-limit 0 "$DEB"
sed 's/^/    /' check.log

if [ "$(id -u)" != 0 ]; then
  echo "not root: the package is not installed"
  finish
fi
if dpkg -s zelkora > /dev/null 2>&1; then
  fail "a zelkora package is installed already: not replaced"
  finish
fi
expect "apt install ./$(basename "$DEB")" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$DEB"
dpkg -s zelkora > /dev/null 2>&1 && INSTALLED=1
[ "$(command -v zelkora)" = /usr/bin/zelkora ] && pass "zelkora is /usr/bin/zelkora" || fail "zelkora on PATH: $(command -v zelkora)"
check / /usr
# The menu entry's command, as the desktop runs it, on a virtual X server: the calculator runs
# until it is ended, and then saves its RAM image in the user's data folder.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/zelkora.desktop | sed 's/ %F$//')
mkdir -p home
HOME=$WORK/home XDG_DATA_HOME= xvfb-run -a timeout 5 $exec_line > menu.log 2>&1
status=$?
image=$WORK/home/.local/share/zelkora/image.83
[ "$status" = 124 ] && [ "$(stat -c %s "$image" 2> /dev/null)" -gt 0 ] &&
  pass "the menu entry ran the TI-83 until ended, and saved $image" ||
  { fail "the menu entry (status $status)"; cat menu.log; }
expect "apt remove --purge zelkora" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y zelkora
INSTALLED=0
left=$(grep -vx '\./' contents.txt | sed 's|^\.||' | while read -r f; do
  if [ -e "$f" ] && { [ ! -d "$f" ] || [[ $f == */zelkora/ ]]; }; then echo "$f"; fi
done)
! dpkg -s zelkora > /dev/null 2>&1 && [ -z "$left" ] && pass "removed: nothing of it is left" ||
  fail "left after removal: $left"
finish
