#!/bin/bash
# symbols_test.sh: no strong symbol is defined in two of the build's static libraries. A program
# that links both would take whichever definition the link order gives it (the linker does not
# complain when the two come from archives), so two copies that drift apart show up as a fault
# in one program only.
#
# Usage: symbols_test.sh LIBRARY.a...   (the build's static libraries, as CMake lists them)
set -euo pipefail
libs=("$@")
for lib in "${libs[@]}"; do
  if [ ! -f "$lib" ]; then
    echo "$lib is missing: build first" >&2
    exit 1
  fi
done

list=$(mktemp)
trap 'rm -f "$list" "$list.twice"' EXIT

# One line per definition: library, member, symbol. Strong definitions only: text, data, bss,
# read-only data (weak symbols, the inline functions and templates, may be defined anywhere).
for lib in "${libs[@]}"; do
  nm -A --defined-only "$lib" 2>/dev/null |
    awk -v lib="$(basename "$lib")" '$2 ~ /^[TDBRGS]$/ {
      k = split($1, part, ":"); member = part[k - 1]  # archive:member:address
      print $3 "\t" lib "\t" member }'
done | sort -u >"$list"

awk -F'\t' '
  { defs[$1] = defs[$1] " " $2; n[$1]++ }
  END {
    bad = 0
    for (s in n) if (n[s] > 1) { print s "\t" defs[s]; bad = 1 }
    exit bad
  }' "$list" >"$list.twice" || {
  echo "strong symbols defined in more than one library:" >&2
  c++filt <"$list.twice" >&2
  exit 1
}
echo "${#libs[@]} libraries, no strong symbol defined twice"
