#!/usr/bin/env python3
"""programs.py: assembly programs sent to the firmware and run from PRGM, on all four models.

Each model's programs are assembled with pasmo at the model's program address and with the
OS routines' SDK addresses, made into calculator files by zelkora-pack, sent over the link by
a script of the real program, chosen under PRGM and run; the LCD is read in the firmware's
font. HELLO clears the screen and writes HELLO (the README's example); SHOW writes a number,
a new line, a character, waits for a key and writes its key code; KEYS writes what _GetCSC
gives with no key pressed and then for a key, and the key codes _GetKey gives for keys typed
with and without 2nd and ALPHA; LOOP never returns, and ON breaks it off with ERR:BREAK, after
which the calculator calculates again.

    programs.py ZELKORA ZELKORA-PACK FIRMWARE-DIR
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle import read_font, read_row  # noqa: E402

ROUTINES = {
    83: {"ClrLCD": 0x4755, "HomeUp": 0x4775, "PutS": 0x470D, "PutC": 0x4705, "DispHL": 0x4709,
         "NewLine": 0x452E, "GetKey": 0x4CFE, "GetCSC": 0x4014},
    86: {"ClrLCD": 0x4A7E, "HomeUp": 0x4A95, "PutS": 0x4A37, "PutC": 0x4A2B, "DispHL": 0x4A33,
         "NewLine": 0x4A5F, "GetKey": 0x55AA, "GetCSC": 0x5371},
}
FAMILY = {82: 83, 83: 83, 85: 86, 86: 86}

# Keys typed while KEYS waits in _GetKey, and the key code each gives, as the SDKs' include files
# (ti83asm.inc, ti86asm.inc) have them. Keys that give no code (2nd L1) are passed over; 2ND+MODE
# is MODE pressed while 2nd is held, the two going down together.
GETKEY = {
    83: [(["RIGHT"], 0x01), (["ENTER"], 0x05), (["CLEAR"], 0x09), (["7"], 0x95), (["SIN"], 0xB7),
         (["2ND+MODE"], 0x40), (["2ND", "ENTER"], 0x0D),
         (["ALPHA", "MATH"], 0x9A), (["ALPHA", "3"], 0xCC),
         (["ALPHA", "ALPHA", "0"], 0x8E), (["2ND", "ALPHA", "PRGM"], 0x9C),
         (["ALPHA", "ENTER"], 0x05), (["2ND", "1", "ADD"], 0x80)],
    86: [(["RIGHT"], 0x01), (["ENTER"], 0x06), (["CLEAR"], 0x08), (["7"], 0x23), (["0"], 0x1C),
         (["SIN"], 0x5F), (["EXIT"], 0x07), (["2ND+LN"], 0x68),
         (["ALPHA", "LOG"], 0x28), (["ALPHA", "DOT"], 0x41), (["ALPHA", "STO"], 0x15),
         (["ALPHA", "ALPHA", "0"], 0x1C), (["2ND", "ALPHA", "COS"], 0x2A),
         (["ALPHA", "ENTER"], 0x06), (["2ND", "EXIT", "ADD"], 0x0C)],
}

BODIES = {
    "HELLO": """
        call ClrLCD
        call HomeUp
        ld hl,text
        call PutS
        ret
text:   DB "HELLO",0
""",
    "SHOW": """
        call ClrLCD
        call HomeUp
        ld hl,1234
        call DispHL
        call NewLine
        ld a,'A'
        call PutC
        call GetKey
        ld l,a
        ld h,0
        call DispHL
        ret
""",
    "KEYS": """
        call ClrLCD
        call HomeUp
        call GetCSC
        call show
wait:   call GetCSC
        or a
        jr z,wait
        call show
        ld b,NKEYS
keys:   call GetKey
        call show
        djnz keys
        ret
show:   ld l,a
        ld h,0
        jp DispHL
""",
    "LOOP": """
        call ClrLCD
loop:   jr loop
""",
}


def source(model, body):
    family = FAMILY[model]
    lines = ["%-8s EQU %04Xh" % (name, address) for name, address in ROUTINES[family].items()]
    if family == 83:
        lines.append("        ORG 9327h")
    else:
        lines += ["        ORG 0D748h - 2", "        DB 8Eh, 28h        ; AsmPrgm"]
    return "\n".join(lines) + body.replace("NKEYS", str(len(GETKEY[family])))


def typed(key):
    """The script lines that type KEY, or FIRST+SECOND: SECOND pressed while FIRST is held."""
    if "+" in key:
        first, second = key.split("+")
        return ["hold " + first, "press " + second, "release " + first, "wait 100ms"]
    return ["press " + key]


def lcd_screens(stdout, width):
    lines = [l for l in stdout.splitlines() if len(l) == width and set(l) <= set("#.")]
    return [lines[i:i + 64] for i in range(0, len(lines), 64)]


def main():
    zelkora, pack, firmware = (os.path.abspath(a) for a in sys.argv[1:4])
    glyphs = read_font()
    failures = []
    for model in (82, 83, 85, 86):
        width = 96 if model < 85 else 128
        with tempfile.TemporaryDirectory() as work:
            for name, body in BODIES.items():
                open(os.path.join(work, name + ".asm"), "w").write(source(model, body))
                subprocess.run(["pasmo", "--bin", name + ".asm", name + ".bin"], cwd=work, check=True)
                subprocess.run([pack, str(model), name, name + ".bin"], cwd=work, check=True,
                               capture_output=True)
            ext = ".%dp" % model
            # The table lists the programs in the order they came: HELLO, SHOW, KEYS, LOOP.
            script = ["wait 1s"] + ["send %s%s" % (n, ext) for n in BODIES] + [
                "press PRGM", "press ENTER", "wait 1s", "lcd",
                "press PRGM", "press DOWN", "press ENTER", "wait 500ms", "press 5", "wait 500ms", "lcd",
                "press PRGM", "press DOWN", "press DOWN", "press ENTER", "wait 500ms", "press ENTER"] + [
                line for keys, _ in GETKEY[FAMILY[model]] for key in keys for line in typed(key)] + [
                "wait 500ms", "lcd",
                "press PRGM", "press DOWN", "press DOWN", "press DOWN", "press ENTER", "wait 1s", "press ON",
                "wait 500ms",
                "lcd", "press CLEAR", "type 2+2", "press ENTER", "wait 500ms", "lcd"]
            open(os.path.join(work, "run.txt"), "w").write("\n".join(script) + "\n")
            run = subprocess.run([zelkora, str(model), "-rom", os.path.join(firmware, "ti%d.rom" % model),
                                  "-script", "run.txt"], cwd=work, capture_output=True, text=True, timeout=120)
            if run.returncode != 0:
                failures.append("TI-%d: the script failed (%d): %s%s" % (model, run.returncode, run.stdout[-500:],
                                                                        run.stderr[-500:]))
                continue
            screens = lcd_screens(run.stdout, width)
            if len(screens) != 5:
                failures.append("TI-%d: %d pictures of the LCD, not 5" % (model, len(screens)))
                continue
            cols = width // 6
            rows = [[read_row(s, glyphs, r, cols) for r in range(1, 8)] for s in screens]
            # KEYS writes its numbers in five columns each, running on from row to row (on the
            # TI-82/83 the 15 of them fill five rows, which leaves room for DONE).
            shown = "".join(r.ljust(cols) for r in rows[2]).split()
            codes = [0, 9] + [code for _, code in GETKEY[FAMILY[model]]]
            five = "A%5d" % {83: 0x93, 86: 0x21}[FAMILY[model]]
            expect = [
                ("HELLO", rows[0][0] == "HELLO" and rows[0][1].strip() == "DONE", rows[0][:2]),
                ("SHOW", rows[1][0] == " 1234" and rows[1][1] == five and rows[1][2].strip() == "DONE",
                 rows[1][:3]),
                ("KEYS", shown[:len(codes)] == [str(c) for c in codes] and shown[len(codes)].startswith("DONE"),
                 (shown, codes)),
                ("LOOP broken by ON", rows[3][0] == "ERR:BREAK", rows[3][:1]),
                ("calculating after it", rows[4][-1].strip() == "4" or "4" in [r.strip() for r in rows[4]],
                 rows[4]),
            ]
            for what, ok, shown in expect:
                if not ok:
                    failures.append("TI-%d: %s: the screen shows %r" % (model, what, shown))
    for f in failures:
        print("FAIL: " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
