#!/usr/bin/env python3
"""oracle.py: the firmware's arithmetic and functions against Python's decimal module and mpmath.

Some 450 entries (the four operations on numbers of every size, the functions across
their domains, the edges of the range, the errors) are typed by one script into the real
program on the TI-83 firmware; each result is stored to A and fetched over the link as the
variable file the TI link libraries write, and each error is read off the LCD in the
firmware's own font. The reference is worked out here: + - x / in 14-digit decimal arithmetic
rounded half up, as the calculator rounds each step; the functions with mpmath at 40 digits.
A result must be within one unit of the 14th digit for + - x / and the square root, within
1E-12 of the true value for the other functions, and an error must be the one named.

    oracle.py ZELKORA FIRMWARE-DIR

The TI-86 (its keypad, its 10-byte reals) takes every fourth entry and those in degrees.
"""
import os
import random
import re
import subprocess
import sys
import tempfile
from decimal import Decimal, Context, ROUND_HALF_UP

import mpmath

mpmath.mp.dps = 40
D14 = Context(prec=14, rounding=ROUND_HALF_UP, Emin=-999, Emax=999)
HERE = os.path.dirname(os.path.abspath(__file__))


class CalcError(Exception):
    pass


# --- the reference: the entry's grammar, as the firmware reads it ---------------------------------
FUNCTIONS = {"sin": "SIN", "cos": "COS", "tan": "TAN", "asin": "2ND SIN", "acos": "2ND COS",
             "atan": "2ND TAN", "log": "LOG", "ln": "LN", "tenx": "2ND LOG", "exp": "2ND LN",
             "sqrt": "2ND SQUARE"}
TOKEN = re.compile(r"\s*(\d*\.?\d+(?:E~?\d+)?|[a-z]+\(|[-+*/^()~]|sq|inv)")


def tokens(text):
    out, at = [], 0
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m:
            raise ValueError("bad entry " + text)
        out.append(m.group(1))
        at = m.end()
    return out


def fix(x):
    """A result as the calculator keeps it: 14 digits, 0 below 1E-99, an error above."""
    x = D14.plus(x if isinstance(x, Decimal) else Decimal(str(x)))
    if x != 0 and abs(x) < Decimal("1E-99"):
        return Decimal(0)
    if abs(x) >= Decimal("1E100"):
        raise CalcError("OVERFLOW")
    return x


class Reference:
    def __init__(self, text, degrees):
        self.t = tokens(text)
        self.i = 0
        self.degrees = degrees
        self.functions = False

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else None

    def take(self):
        self.i += 1
        return self.t[self.i - 1]

    def value(self):
        v = self.sum()
        if self.peek() is not None:
            raise ValueError("left over in the entry")
        return v

    def sum(self):
        v = self.product()
        while self.peek() in ("+", "-"):
            op = self.take()
            w = self.product()
            v = fix(D14.add(v, w) if op == "+" else D14.subtract(v, w))
        return v

    def product(self):
        v = self.negated()
        while self.peek() in ("*", "/"):
            op = self.take()
            w = self.negated()
            if op == "/" and w == 0:
                raise CalcError("DIVIDE BY 0")
            v = fix(D14.multiply(v, w) if op == "*" else D14.divide(v, w))
        return v

    def negated(self):
        if self.peek() == "~":
            self.take()
            return -self.negated()
        return self.power()

    def power(self):
        v = self.postfix()
        while self.peek() == "^":
            self.take()
            w = self.unary()
            v = self.pow(v, w)
        return v

    def unary(self):
        if self.peek() == "~":
            self.take()
            return -self.unary()
        return self.postfix()

    def postfix(self):
        v = self.primary()
        while self.peek() in ("sq", "inv"):
            if self.take() == "sq":
                v = fix(D14.multiply(v, v))
            else:
                if v == 0:
                    raise CalcError("DIVIDE BY 0")
                v = fix(D14.divide(1, v))
        return v

    def primary(self):
        t = self.take()
        if t == "(":
            v = self.sum()
            if self.peek() == ")":
                self.take()
            return v
        if t.endswith("(") and t != "(":
            x = self.sum()
            if self.peek() == ")":
                self.take()
            return self.function(t[:-1], x)
        return fix(Decimal(t.replace("~", "-")))

    def pow(self, x, y):
        self.functions = True
        if y == y.to_integral_value() and abs(y) < 1024:
            if x == 0 and y <= 0:
                raise CalcError("DOMAIN" if y == 0 else "DIVIDE BY 0")
            return fix(mpmath.mpf(str(x)) ** int(y))
        if x < 0:
            raise CalcError("DOMAIN")
        if x == 0:
            if y < 0:
                raise CalcError("DOMAIN")
            return Decimal(0)
        return fix(mpmath.power(mpmath.mpf(str(x)), mpmath.mpf(str(y))))

    def function(self, name, x):
        m = mpmath.mpf(str(x))
        angle = (lambda a: a * mpmath.pi / 180) if self.degrees else (lambda a: a)
        result = (lambda r: r * 180 / mpmath.pi) if self.degrees else (lambda r: r)
        if name == "sqrt":
            if x < 0:
                raise CalcError("DOMAIN")
            return fix(mpmath.sqrt(m))
        self.functions = True
        if name in ("log", "ln"):
            if x <= 0:
                raise CalcError("DOMAIN")
            return fix(mpmath.log10(m) if name == "log" else mpmath.log(m))
        if name == "exp":
            return fix(mpmath.exp(m))
        if name == "tenx":
            return fix(mpmath.power(10, m))
        if name in ("sin", "cos", "tan"):
            if self.degrees and name == "tan" and abs(x) % 180 == 90:
                raise CalcError("DOMAIN")
            f = {"sin": mpmath.sin, "cos": mpmath.cos, "tan": mpmath.tan}[name]
            if self.degrees and x % 90 == 0:  # exact in degrees
                return fix(mpmath.nint(f(angle(m))))
            return fix(f(angle(m)))
        if name in ("asin", "acos"):
            if abs(x) > 1:
                raise CalcError("DOMAIN")
            return fix(result(mpmath.asin(m) if name == "asin" else mpmath.acos(m)))
        if name == "atan":
            return fix(result(mpmath.atan(m)))
        raise ValueError(name)


def reference(text, degrees):
    r = Reference(text, degrees)
    try:
        return r.value(), r.functions
    except CalcError as e:
        return str(e), r.functions


# --- the keys ------------------------------------------------------------------------------------
def key_lines(text, model=83):
    lines = []
    ee = ["press 2ND", "type ,"] if model < 85 else ["press EE"]
    for t in tokens(text):
        if t.endswith("(") and t != "(":
            lines += ["press " + k for k in FUNCTIONS[t[:-1]].split()]
        elif t == "~":
            lines.append("press NEG")
        elif t == "sq":
            lines.append("press SQUARE")
        elif t == "inv":
            lines += ["press RECIP"] if model < 85 else ["press 2ND", "press EE"]
        elif t[0].isdigit() or t[0] == ".":
            mantissa, _, exponent = t.partition("E")
            lines.append("type " + mantissa)
            if exponent:
                lines += ee
                if exponent.startswith("~"):
                    lines.append("press NEG")
                lines.append("type " + exponent.lstrip("~"))
        else:
            lines.append("type " + t)
    return lines


# --- the cases -----------------------------------------------------------------------------------
def number(rng, digits, low, high, negative=True):
    mantissa = str(rng.randint(10 ** (digits - 1), 10 ** digits - 1))
    text = mantissa[0] + ("." + mantissa[1:] if digits > 1 else "")
    e = rng.randint(low, high)
    s = text + ("E" + ("~" if e < 0 else "") + str(abs(e)) if e else "")
    return ("~" if negative and rng.random() < 0.3 else "") + s


def cases():
    rng = random.Random(34)
    out = []
    for op in "+-*/":
        for _ in range(30):
            a = number(rng, rng.randint(1, 14), -40, 40)
            b = number(rng, rng.randint(1, 14), -40, 40)
            if op in "+-" and rng.random() < 0.5:  # close in size: the digits line up or cancel
                b = number(rng, rng.randint(8, 14), 0, 2)
                a = number(rng, rng.randint(8, 14), 0, 2)
            out.append((a + op + b, False))
    out += [(e, False) for e in [
        "1+2*3-4/5", "(1+2)*(3-4)/5", "1/3*3", "2/3-1/3-1/3", "12345678901234+1", "99999999999999+1",
        "1.0000000000001-1", "1E~99/10", "1E~99*1E~1", "9.9999999999999E99", "9.9999999999999E99*10",
        "1E99*10", "1E50*1E50", "1E50*1E49", "~1E99*10", "5/0", "0/0", "1/(2-2)", "0*1E99",
        "~0", "123456789*987654321", "3 sq", "~3 sq", "4 inv", "0 inv", "7 inv*7", ".1+.2",
        "1E~50/1E50", "1E~50*1E~50", "2^10", "2^~1", "(~2)^3", "(~2)^2", "~2^2", "10^~3",
    ]]
    for _ in range(25):
        out.append(("sqrt(" + number(rng, rng.randint(1, 14), -60, 60, False) + ")", False))
    out += [(e, False) for e in ["sqrt(2)", "sqrt(16)", "sqrt(1E98)", "sqrt(1E~99)", "sqrt(~1)", "sqrt(0)"]]
    for name, low, high in [("ln", -90, 90), ("log", -90, 90)]:
        for _ in range(20):
            out.append((name + "(" + number(rng, rng.randint(1, 14), low, high, False) + ")", False))
        out += [(name + "(1)", False), (name + "(0)", False), (name + "(~2)", False),
                (name + "(1.0000001)", False), (name + "(10)", False)]
    for _ in range(20):
        out.append(("exp(" + ("~" if rng.random() < 0.4 else "") + str(round(rng.uniform(0, 220), rng.randint(0, 10))) + ")", False))
        out.append(("tenx(" + ("~" if rng.random() < 0.4 else "") + str(round(rng.uniform(0, 98), rng.randint(0, 10))) + ")", False))
    out += [(e, False) for e in ["exp(0)", "exp(1)", "exp(231)", "exp(~231)", "tenx(2)", "tenx(99.9)",
                                 "tenx(100)", "tenx(~99)", "tenx(.5)"]]
    for name in ("sin", "cos", "tan"):
        for _ in range(18):
            out.append((name + "(" + ("~" if rng.random() < 0.4 else "") + str(round(rng.uniform(0.01, 100), rng.randint(1, 12))) + ")", False))
        out.append((name + "(1)", False))
    for name in ("asin", "acos"):
        for _ in range(10):
            out.append((name + "(" + ("~" if rng.random() < 0.4 else "") + str(round(rng.uniform(0.001, 0.99), rng.randint(1, 12))) + ")", False))
        out += [(name + "(1)", False), (name + "(~1)", False), (name + "(1.5)", False), (name + "(0)", False)]
    for _ in range(14):
        out.append(("atan(" + number(rng, rng.randint(1, 12), -5, 5) + ")", False))
    out += [("atan(1)", False), ("atan(~1)", False), ("atan(0)", False)]
    for _ in range(16):
        base = str(round(rng.uniform(0.1, 50), rng.randint(0, 8)))
        out.append((base + "^" + ("~" if rng.random() < 0.3 else "") + str(round(rng.uniform(0, 25), rng.randint(0, 6))), False))
    out += [(e, False) for e in ["0^0", "0^2", "0^~1", "(~8)^.5", "2^.5", "1.0001^10000", "10^99", "10^100"]]
    # degrees
    for name in ("sin", "cos", "tan"):
        for _ in range(8):
            out.append((name + "(" + ("~" if rng.random() < 0.4 else "") + str(round(rng.uniform(0.5, 3000), rng.randint(0, 9))) + ")", True))
    out += [(e, True) for e in ["sin(30)", "sin(180)", "cos(90)", "cos(60)", "tan(45)", "tan(90)", "tan(~270)",
                                "sin(~720)", "asin(.5)", "acos(.5)", "atan(1)", "acos(~1)", "asin(1)"]]
    return out


# --- the run -------------------------------------------------------------------------------------
def read_font():
    glyphs = {}
    for line in open(os.path.join(HERE, "..", "..", "firmware", "font.asm")):
        m = re.match(r"\s*DB ([0-9A-Fa-fh, ]+);\s*([0-9A-F]{2})h", line)
        if m:
            rows = tuple(int(b.strip()[:-1], 16) >> 3 for b in m.group(1).split(","))
            glyphs.setdefault(rows, chr(int(m.group(2), 16)))
    return glyphs


def read_row(lcd, glyphs, row=1, cols=16):
    """Text row `row` of an LCD as `lcd` prints it, in the firmware's font ('?' for no character)."""
    text = ""
    for col in range(cols):
        rows = tuple(int("".join("1" if lcd[row * 8 + y][col * 6 + x] == "#" else "0" for x in range(5)), 2)
                     for y in range(7))
        text += glyphs.get(rows, "?")
    return text.rstrip()


def real_from_file(path, model):
    """The real number in a TI-83 (9 bytes: exponent 80h for 10^0) or TI-86 variable file (10
    bytes: exponent 0FC00h)."""
    data = open(path, "rb").read()
    at = 55
    header = data[at] | data[at + 1] << 8
    size = data[at + 2 + header] | data[at + 3 + header] << 8
    real = data[at + 4 + header:at + 4 + header + size]
    if size != (9 if model < 85 else 10) or real[0] & 0x1F:
        raise ValueError("not a real: %s" % real.hex())
    if model < 85:
        exponent, digits = real[1] - 0x80, real[2:9]
    else:
        exponent, digits = (real[1] | real[2] << 8) - 0xFC00, real[3:10]
    digits = "".join("%02x" % b for b in digits)
    value = Decimal(digits[0] + "." + digits[1:]).scaleb(exponent)
    return -value if real[0] & 0x80 else value


# What differs between the keypads: the mode screen's key and the key of the letter A.
KEYS = {83: {"mode": ["press MODE"], "A": "MATH", "ext": "83n"},
        86: {"mode": ["press 2ND", "press MORE"], "A": "LOG", "ext": "86n"}}


def run_model(zelkora, rom, model, table):
    """The failures of the entries on one model, and how many were checked."""
    k = KEYS[model]
    with tempfile.TemporaryDirectory() as work:
        script = ["wait 1s"]
        degrees = False
        for n, (text, deg) in enumerate(table):
            if deg != degrees:
                script += ["press CLEAR"] + k["mode"] + ["press RIGHT" if deg else "press LEFT"] + k["mode"]
                degrees = deg
            expected, _ = reference(text, deg)
            script += ["press CLEAR", "press CLEAR"] + key_lines(text, model)
            if isinstance(expected, str):
                script += ["press ENTER", "wait 300ms", "lcd"]
            else:
                script += ["press STO", "press " + k["A"], "press ENTER", "wait 300ms",
                           "get A r%03d.%s" % (n, k["ext"])]
        open(os.path.join(work, "oracle.txt"), "w").write("\n".join(script) + "\n")
        run = subprocess.run([zelkora, str(model), "-rom", rom, "-script", os.path.join(work, "oracle.txt")],
                             cwd=work, capture_output=True, text=True, timeout=900)
        if run.returncode != 0:
            return ["TI-%d: the script failed (status %d):\n%s%s" % (model, run.returncode, run.stdout[-2000:],
                                                                     run.stderr[-2000:])], 0
        width = 96 if model < 85 else 128
        lines = [l for l in run.stdout.splitlines() if len(l) == width and set(l) <= set("#.")]
        screens = [lines[i:i + 64] for i in range(0, len(lines), 64)]
        glyphs = read_font()
        failures, checked = [], 0
        for n, (text, deg) in enumerate(table):
            expected, functions = reference(text, deg)
            where = "TI-%d: %s%s" % (model, text, " (degrees)" if deg else "")
            if isinstance(expected, str):
                shown = read_row(screens.pop(0), glyphs, 1, width // 6) if screens else "(no LCD)"
                if shown != "ERR:" + expected:
                    failures.append("%s: shows %r, not ERR:%s" % (where, shown, expected))
                checked += 1
                continue
            path = os.path.join(work, "r%03d.%s" % (n, k["ext"]))
            if not os.path.exists(path):
                failures.append("%s: no A fetched" % where)
                continue
            got = real_from_file(path, model)
            checked += 1
            if functions:
                ok = abs(got - expected) <= abs(expected) * Decimal("1E-12") if expected else abs(got) <= Decimal("1E-13")
                bound = "1E-12 relative"
            else:
                ulp = Decimal(1).scaleb(expected.adjusted() - 13) if expected else Decimal(0)
                ok = abs(got - expected) <= ulp
                bound = "1 unit in the 14th digit"
            if not ok:
                failures.append("%s: %s, not %s (beyond %s)" % (where, got, expected, bound))
        return failures, checked


def main():
    zelkora, firmware = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    table = cases()
    failures, checked = run_model(zelkora, os.path.join(firmware, "ti83.rom"), 83, table)
    # The TI-86's keypad and its 10-byte reals, on every fourth entry and the degrees.
    table86 = [c for i, c in enumerate(table) if i % 4 == 0 or c[1]]
    failures86, checked86 = run_model(zelkora, os.path.join(firmware, "ti86.rom"), 86, table86)
    for f in failures + failures86:
        print("FAIL: " + f)
    print("TI-83: %d entries, %d checked; TI-86: %d entries, %d checked; %d wrong"
          % (len(table), checked, len(table86), checked86, len(failures) + len(failures86)))
    return 1 if failures or failures86 or checked != len(table) or checked86 != len(table86) else 0


if __name__ == "__main__":
    sys.exit(main())
