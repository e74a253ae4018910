# The checks of an installed tree shared by install_test.sh (cmake --install into a DESTDIR) and
# deb_test.sh (the Debian package installed by apt). Source it from bash; it runs nothing.
#
#   check ROOT PREFIX    ROOT (the DESTDIR, or / for the package) holding an installation
#                        under PREFIX: every file there, each validator content, the man
#                        pages rendered, the installed zelkora run on its free firmware
#   finish               the summary; exit 1 if a check failed

FAILED=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; FAILED=1; }
expect() {  # expect "what" command...: the command succeeds
  local what=$1; shift
  if "$@" > check.log 2>&1; then pass "$what"; else fail "$what"; sed 's/^/    /' check.log; fi
}

check() {
  local root=$1 prefix=$2
  local p=${root%/}$prefix
  local f
  for f in bin/zelkora bin/zelkora-pack libexec/zelkora/zelkora-open; do
    [ -x "$p/$f" ] && pass "$f is a program" || fail "$f is missing or not executable"
  done
  for f in share/zelkora/ti{82,83,85,86}.{rom,sym} \
           share/applications/zelkora.desktop share/mime/packages/zelkora.xml \
           share/metainfo/org.zelkora.zelkora.metainfo.xml \
           share/icons/hicolor/scalable/apps/zelkora.svg \
           share/man/man1/zelkora.1.gz share/man/man1/zelkora-pack.1.gz \
           share/doc/zelkora/{README.md,LICENSE,copyright,changelog.gz} \
           share/doc/zelkora/docs/{manual.md,screenshot.png,debugger.png}; do
    [ -f "$p/$f" ] && [ -s "$p/$f" ] || fail "$f is missing"
  done
  # Each icon is a PNG of its size.
  local size dims
  for size in 16 22 24 32 48 64 128 256; do
    f=share/icons/hicolor/${size}x${size}/apps/zelkora.png
    dims=$(identify -format '%m %wx%h' "$p/$f" 2> /dev/null)
    [ "$dims" = "PNG ${size}x${size}" ] && pass "$f: $dims" || fail "$f: '$dims', not a ${size}x${size} PNG"
  done
  # The ROMs are the build's, whole.
  cmp -s "$p/share/zelkora/ti83.rom" "$FIRMWARE/ti83.rom" && pass "the TI-83 firmware as built" ||
    fail "share/zelkora/ti83.rom differs from the build's"

  expect "desktop-file-validate" desktop-file-validate "$p/share/applications/zelkora.desktop"
  grep -qx "Exec=$prefix/libexec/zelkora/zelkora-open %F" "$p/share/applications/zelkora.desktop" &&
    pass "the menu entry starts the installed launcher" || fail "the menu entry's Exec line"
  expect "appstreamcli validate" appstreamcli validate --no-net --pedantic \
    "$p/share/metainfo/org.zelkora.zelkora.metainfo.xml"
  # The file types, as the desktop's database makes them of the package's XML.
  rm -rf mime && mkdir -p mime/packages && cp "$p/share/mime/packages/zelkora.xml" mime/packages/
  expect "update-mime-database reads the file types" update-mime-database mime
  for m in 82 83 85 86; do
    grep -q "^50:application/x-ti$m-file:\*\.$m?$" mime/globs2 && grep -q "application/x-ti$m-file" mime/magic &&
      pass "*.${m}? and its signature are application/x-ti$m-file" || fail "the TI-$m file type"
  done

  # The man pages render, with their names and the manual's sections.
  local page
  for page in zelkora zelkora-pack; do
    if MANWIDTH=80 man -l "$p/share/man/man1/$page.1.gz" > "$page.txt" 2> /dev/null &&
       grep -q "^       $page - " "$page.txt" && grep -q "^SYNOPSIS" "$page.txt"; then
      pass "man $page renders ($(wc -l < "$page.txt") lines)"
    else
      fail "man $page"
    fi
  done
  grep -q "^SCRIPTED RUNS" zelkora.txt && grep -q "^THE DEBUGGER" zelkora.txt &&
    ! grep -q "^       zelkora-pack, built with Zelkora" zelkora.txt && pass "zelkora(1) is the manual" ||
    fail "zelkora(1) lacks the manual's sections"
  tr -s ' \n' '  ' < zelkora-pack.txt | grep -q "protected program" && pass "zelkora-pack(1) is the packer's part" ||
    fail "zelkora-pack(1)"

  # The installed program: without a ROM it names the installed free firmware; -rom free runs it.
  rm -rf run && mkdir run
  (cd run && "$p/bin/zelkora" 83 > ../out.txt 2> ../err.txt)
  local status=$?
  [ "$status" = 255 ] && grep -qx $'\aError loading ti83.rom!' out.txt &&
    grep -qxF "zelkora: Zelkora's own free firmware for the TI-83 is $p/share/zelkora/ti83.rom: start it with \"zelkora 83 -rom free\"" err.txt &&
    pass "no ROM: the error, status 255, and where the free firmware is" ||
    { fail "no ROM (status $status)"; cat out.txt err.txt; }
  (cd run && "$p/bin/zelkora" seven.83 -rom free -script "$SOURCE/tests/script/seven-times-six.txt" > ../out.txt 2>&1)
  status=$?
  [ "$status" = 0 ] && [ ! -s out.txt ] && pass "-rom free: the TI-83 firmware computes 7 x 6 = 42" ||
    { fail "-rom free (status $status)"; cat out.txt; }
  printf '\x3E\x2A\xC9' > run/p.bin
  (cd run && "$p/bin/zelkora-pack" 86 P p.bin > /dev/null 2>&1) && [ -f run/P.86p ] &&
    pass "the installed zelkora-pack" || fail "the installed zelkora-pack"
}

finish() {
  if [ "$FAILED" = 0 ]; then echo "all checks passed"; else echo "some checks failed"; exit 1; fi
}
