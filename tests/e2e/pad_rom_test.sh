#!/usr/bin/env bash
# pad_rom, the build step that makes the ROM images: the part assembled at 4000h goes to ROM
# page CODEPAGE, the rest is 0FFh, and an image whose cold start would not reach the power-on
# code (the boot entry's four bytes occurring earlier, e.g. in a table) is refused.
#
#   pad_rom_test.sh PAD_ROM
set -uo pipefail
PAD_ROM=$(readlink -f "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0

# 4000h bytes of page 0 (0FFh, the boot entry of a TI-83 at 0100h), then 10h bytes of code.
head -c 16384 /dev/zero | tr '\0' '\377' > page0.bin
printf '\076\026\323\004' | dd of=page0.bin bs=1 seek=256 conv=notrunc 2> /dev/null
{ cat page0.bin; printf 'PAGED-CODE-BYTES'; } > good.bin
symbols() { printf 'MODEL\t\tEQU 00053H\nboot\t\tEQU %s\nCODEPAGE\tEQU 0000DH\n' "$1"; }

symbols 00100H > good.sym
if "$PAD_ROM" good.bin good.sym 262144 good.rom && [ "$(stat -c %s good.rom)" -eq 262144 ] \
   && [ "$(dd if=good.rom bs=1 skip=$((13 * 16384)) count=16 2> /dev/null)" = PAGED-CODE-BYTES ] \
   && [ "$(od -An -tx1 -j $((13 * 16384 + 16)) -N2 good.rom)" = " ff ff" ] \
   && [ "$(od -An -tx1 -j 16384 -N1 good.rom)" = " ff" ]; then
  echo "ok: page 0 and page 13 in place, 0FFh elsewhere"
else
  echo "FAIL: the image is not laid out by pages"; failures=$((failures + 1))
fi

symbols 00180H > late.sym  # the power-on code after a copy of its own first bytes
if "$PAD_ROM" good.bin late.sym 262144 late.rom 2> err.txt; then
  echo "FAIL: an earlier copy of the boot entry was let through"; failures=$((failures + 1))
elif grep -q "would begin at 100h, not at boot (180h)" err.txt; then
  echo "ok: refused, the cold start would begin at the earlier copy"
else
  echo "FAIL: message was: $(cat err.txt)"; failures=$((failures + 1))
fi

symbols 00100H > model86.sym && sed -i 's/00053H/00056H/' model86.sym  # TI-86 wants 3E 56
if "$PAD_ROM" good.bin model86.sym 262144 x.rom 2> err.txt || ! grep -q "no boot entry" err.txt; then
  echo "FAIL: a TI-86 image without its boot entry: $(cat err.txt)"; failures=$((failures + 1))
else
  echo "ok: a TI-86 image needs LD A,56h"
fi
exit $((failures > 0))
