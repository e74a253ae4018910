#!/bin/sh
# Renders the icon's PNG sizes from zelkora.svg (librsvg2-bin); run again after editing it.
set -e
cd "$(dirname "$0")"
for s in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w $s -h $s zelkora.svg -o zelkora-$s.png
done
