#!/usr/bin/env bash
# cmake --install of a build into a DESTDIR: the files, their validators, the man pages and the
# installed programs (checks.sh); and the desktop's launcher, which opens calculator files.
#   install_test.sh BUILD PREFIX SOURCE
set -uo pipefail
BUILD=$1 PREFIX=$2 SOURCE=$3
FIRMWARE=$BUILD/firmware
. "$(dirname "$(readlink -f "$0")")/checks.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

expect "cmake --install into a DESTDIR" env DESTDIR="$WORK/root" cmake --install "$BUILD"
check "$WORK/root" "$PREFIX"
# Nothing is installed outside the prefix.
outside=$(cd root && find . -type f | grep -v "^\.$PREFIX/")
[ -z "$outside" ] && pass "everything under $PREFIX" || fail "installed outside $PREFIX: $outside"

# The launcher the menu entry runs: the model of the first calculator file, every file sent by
# its full name, -rom free, in the user's data folder. (Here with a stand-in for zelkora that
# says what it was given.)
mkdir -p bin home/files
printf '#!/bin/sh\necho "$PWD: $*"\n' > bin/zelkora && chmod +x bin/zelkora
sed "s|^exec \"$PREFIX/bin/zelkora\"|exec \"$WORK/bin/zelkora\"|" \
  "root$PREFIX/libexec/zelkora/zelkora-open" > open && chmod +x open
touch "home/files/a b.86p" home/files/c.83p
launched() { (cd home/files && HOME=$WORK/home XDG_DATA_HOME= "$WORK/open" "$@"); }
[ "$(launched)" = "$WORK/home/.local/share/zelkora: 83 -rom free" ] &&
  pass "the menu entry: a TI-83 on the free firmware, its image in ~/.local/share/zelkora" ||
  fail "the menu entry's launch: $(launched)"
[ "$(launched "a b.86p" c.83p)" = "$WORK/home/.local/share/zelkora: 86 -rom free -send $WORK/home/files/a b.86p -send $WORK/home/files/c.83p" ] &&
  pass "files opened: the first one's model, each sent" || fail "files opened: $(launched "a b.86p" c.83p)"
finish
