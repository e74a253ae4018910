#!/usr/bin/env python3
"""constants.py: writes fnconst.asm, the constants of the functions (fn.asm) as the firmware's
numbers: a sign byte, a 16-bit exponent and 16 BCD digits (then a spare byte).

    python3 firmware/constants.py > firmware/fnconst.asm
"""
from decimal import Decimal, getcontext
from math import factorial

getcontext().prec = 40


def number(label, x):
    x = Decimal(x)
    sign = 0x80 if x < 0 else 0
    x = abs(x)
    exponent = x.adjusted()
    digits = "%d" % int(x.scaleb(15 - exponent).to_integral_value())
    assert len(digits) == 16, (label, digits)
    pairs = ", ".join("%03Xh" % int(digits[i:i + 2], 16) for i in range(0, 16, 2))
    head = label + ":" if label else ""
    return "%-10sDB %02Xh\n          DW %d\n          DB %s, 0\n" % (head, sign, exponent, pairs)


def table(label, coefficients):
    """A polynomial for fpoly: the count, then the coefficients from the highest power down."""
    out = "%-10sDB %d\n" % (label + ":", len(coefficients))
    for c in coefficients:
        out += number("", c)
    return out


def e_to(x, terms=60):
    return sum(x ** k / factorial(k) for k in range(terms))


def atan(x, terms=200):
    return sum((-1) ** k * x ** (2 * k + 1) / (2 * k + 1) for k in range(terms))


def ln(x):
    # x near 1: 2 atanh((x-1)/(x+1))
    z = (x - 1) / (x + 1)
    return 2 * sum(z ** (2 * k + 1) / (2 * k + 1) for k in range(200))


def main():
    pi = 6 * atan(Decimal(1) / Decimal(3).sqrt())
    ln2 = ln(Decimal(2))
    ln10 = 3 * ln2 + ln(Decimal(10) / 8)
    print("; fnconst.asm: the functions' constants, written by constants.py (do not edit).")
    print(number("c_half", "0.5"))
    print(number("c_pio2", pi / 2))
    # pi/2 in two parts, the first short enough that its product by a whole number below
    # 10000 keeps all its digits: x - n pi/2 is then exact to far below the last digit
    pio2a = (pi / 2).quantize(Decimal("1E-11"))
    print(number("c_pio2a", pio2a))
    print(number("c_pio2b", pi / 2 - pio2a))
    print(number("c_2opi", 2 / pi))
    print(number("c_pio6", pi / 6))
    print(number("c_r2d", 180 / pi))
    print(number("c_d2r", pi / 180))
    print(number("c_ninety", 90))
    print(number("c_1o90", Decimal(1) / 90))
    print(number("c_sqrt3", Decimal(3).sqrt()))
    print(number("c_tan15", 2 - Decimal(3).sqrt()))
    print(number("c_ln2", ln2))
    print(number("c_ln10", ln10))
    print(number("c_1oln10", 1 / ln10))
    print(number("c_three", "1.5"))
    # sin r = r (1 - r^2/3! + r^4/5! ...), in z = r^2 up to z^7
    print(table("p_sin", [Decimal((-1) ** k) / factorial(2 * k + 1) for k in range(7, -1, -1)]))
    # cos r = 1 - r^2/2! + ..., in z = r^2 up to z^8
    print(table("p_cos", [Decimal((-1) ** k) / factorial(2 * k) for k in range(8, -1, -1)]))
    # e^t = 1 + t + t^2/2! ..., up to t^13
    print(table("p_exp", [Decimal(1) / factorial(k) for k in range(13, -1, -1)]))
    # atan t = t (1 - t^2/3 + t^4/5 ...), in z = t^2 up to z^12
    print(table("p_atan", [Decimal((-1) ** k) / (2 * k + 1) for k in range(12, -1, -1)]))
    # atanh z / z = 1 + z^2/3 + z^4/5 ..., in z^2 up to z^22
    print(table("p_atanh", [Decimal(1) / (2 * k + 1) for k in range(11, -1, -1)]), end="")


main()
