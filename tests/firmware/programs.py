#!/usr/bin/env python3
"""programs.py: assembly programs sent to the firmware and run from PRGM, on all four models.

Each model's programs are assembled with pasmo at the model's program address and with the
OS routines' SDK addresses, made into calculator files by zelkora-pack, sent over the link by
a script of the real program, chosen under PRGM and run; the LCD is read in the firmware's
font. HELLO clears the screen and writes HELLO (the README's example); SHOW writes a number,
a new line, a character, waits for a key and writes its scan code; LOOP never returns, and
ON breaks it off with ERR:BREAK, after which the calculator calculates again.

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
         "NewLine": 0x452E, "GetKey": 0x4CFE},
    86: {"ClrLCD": 0x4A7E, "HomeUp": 0x4A95, "PutS": 0x4A37, "PutC": 0x4A2B, "DispHL": 0x4A33,
         "NewLine": 0x4A5F, "GetKey": 0x55AA},
}
FAMILY = {82: 83, 83: 83, 85: 86, 86: 86}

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
    return "\n".join(lines) + body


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
            # The table lists the programs in the order they came: HELLO, SHOW, LOOP.
            script = ["wait 1s"] + ["send %s%s" % (n, ext) for n in BODIES] + [
                "press PRGM", "press ENTER", "wait 1s", "lcd",
                "press PRGM", "press DOWN", "press ENTER", "wait 500ms", "press 5", "wait 500ms", "lcd",
                "press PRGM", "press DOWN", "press DOWN", "press ENTER", "wait 1s", "press ON", "wait 500ms",
                "lcd", "press CLEAR", "type 2+2", "press ENTER", "wait 500ms", "lcd"]
            open(os.path.join(work, "run.txt"), "w").write("\n".join(script) + "\n")
            run = subprocess.run([zelkora, str(model), "-rom", os.path.join(firmware, "ti%d.rom" % model),
                                  "-script", "run.txt"], cwd=work, capture_output=True, text=True, timeout=120)
            if run.returncode != 0:
                failures.append("TI-%d: the script failed (%d): %s%s" % (model, run.returncode, run.stdout[-500:],
                                                                        run.stderr[-500:]))
                continue
            screens = lcd_screens(run.stdout, width)
            if len(screens) != 4:
                failures.append("TI-%d: %d pictures of the LCD, not 4" % (model, len(screens)))
                continue
            cols = width // 6
            rows = [[read_row(s, glyphs, r, cols) for r in range(1, 8)] for s in screens]
            expect = [
                ("HELLO", rows[0][0] == "HELLO" and rows[0][1].strip() == "DONE", rows[0][:2]),
                ("SHOW", rows[1][0] == " 1234" and rows[1][1] == "A   27" and rows[1][2].strip() == "DONE",
                 rows[1][:3]),
                ("LOOP broken by ON", rows[2][0] == "ERR:BREAK", rows[2][:1]),
                ("calculating after it", rows[3][-1].strip() == "4" or "4" in [r.strip() for r in rows[3]],
                 rows[3]),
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
