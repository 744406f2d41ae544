#!/usr/bin/python3
"""Writes tests/foundation/number_format_golden.tsv: the expected text of doubles under the
format codes of the program's number formatter (shortest round-trip, F, G, E).

The expectations are computed here independently of the C++ code:
- exact decimal expansion of each double with decimal.Decimal(float);
- rounding half away from zero on that exact value (decimal.ROUND_HALF_UP);
- shortest round-trip digits from Python's repr(float).

Run from the project root:  /usr/bin/python3 tools/gen_number_format_golden.py
Each line: the value as Python's shortest round-trip repr (or nan/inf/-inf), a TAB, the
format code ("-" stands for the empty code), a TAB, the expected text.
"""
import decimal
import math
import os
import random
import struct

decimal.getcontext().prec = 2000

CODES = ["-", "R", "F0", "F1", "F2", "F3", "F4", "F15", "F20", "G1", "G2", "G3", "G4", "G6", "G9",
         "G15", "G17", "E0", "E2", "E4", "E6", "E16", "E20"]

VALUES = [
    0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 9.5, 0.125, 0.375, -0.125, 1.005, 2.675,
    0.045, 99.995, 9999.5, 0.1, 0.2, 0.3, 1 / 3, 2 / 3, -2 / 3, 4.35, 12.3, 45.678,
    123456.789, 1234567.0, 12345.6, 999999.5, 0.0001, 1e-5, 1.5e-5, 0.0001234,
    0.00098765, -0.001, -0.00049, 0.0005, 1e14, 999999999999999.9, 1e15, 1.5e15, 1e16,
    123456789012345.6, 1e21, 1e23, 1.7976931348623157e308, 2.2250738585072014e-308,
    5e-324, -5e-324, 1e-320, 9.999999999999999e22, 0.95, 0.995, 9.995, 1e100, -1e-100,
    float("nan"), float("inf"), float("-inf"),
    # exact ties at various places, some carrying into a new leading digit
    0.0625, 0.03125, 1.25, -1.25, 4.5, 125.0, 1250.0, 99.5, 999.5, 0.5 ** 20, 2.0 ** 60 + 2.0 ** 8,
]


def random_values(count):
    rng = random.Random(20240611)
    out = []
    for _ in range(count):
        mantissa = rng.uniform(1.0, 10.0)
        exponent = rng.randint(-30, 30)
        value = mantissa * 10.0 ** exponent
        if rng.random() < 0.3:
            value = -value
        out.append(value)
    # a few raw bit patterns spread over the whole range
    for _ in range(count // 4):
        bits = rng.getrandbits(63)
        value = struct.unpack("<d", struct.pack("<Q", bits))[0]
        if math.isfinite(value):
            out.append(value)
    return out


def special(value):
    if math.isnan(value):
        return "NaN"
    return "-Infinity" if value < 0 else "Infinity"


def digits_of(dec):
    """(negative, digit string without leading/trailing zeros, exponent of the first digit)."""
    sign, digits, exp = dec.as_tuple()
    text = "".join(map(str, digits)).lstrip("0")
    if not text:
        return sign == 1, "", 0
    exponent = len(digits) + exp - 1  # exponent of the first digit of the tuple
    exponent -= len("".join(map(str, digits))) - len(text)
    text = text.rstrip("0")
    return sign == 1, text, exponent


def fixed(negative, digits, exponent, decimals):
    def digit_at(place):
        index = exponent - place
        return digits[index] if 0 <= index < len(digits) else "0"

    out = "-" if negative else ""
    if not digits or exponent < 0:
        out += "0"
    else:
        out += "".join(digit_at(p) for p in range(exponent, -1, -1))
    if decimals is None:
        decimals = max(0, len(digits) - exponent - 1) if digits else 0
    if decimals > 0:
        out += "." + "".join(digit_at(p) for p in range(-1, -decimals - 1, -1))
    return out


def scientific(negative, digits, exponent, decimals, min_exp, letter="E"):
    out = "-" if negative else ""
    out += digits[0] if digits else "0"
    if decimals is None:
        decimals = max(0, len(digits) - 1)
    if decimals > 0:
        out += "." + (digits[1:] + "0" * decimals)[:decimals]
    out += letter + ("-" if exponent < 0 else "+") + str(abs(exponent)).rjust(min_exp, "0")
    return out


def shortest(value):
    if not math.isfinite(value):
        return special(value)
    negative = math.copysign(1.0, value) < 0
    neg, digits, exponent = digits_of(decimal.Decimal(repr(abs(value))))
    if not digits:
        return "-0" if negative else "0"
    if -5 < exponent < 15:
        return fixed(negative, digits, exponent, None)
    return scientific(negative, digits, exponent, None, 2)


def exact_rounded(value, quantum_exponent):
    """Exact value rounded half away from zero to a multiple of 10**quantum_exponent."""
    exact = decimal.Decimal(value)
    return exact.quantize(decimal.Decimal(1).scaleb(quantum_exponent), rounding=decimal.ROUND_HALF_UP)


def first_exponent(value):
    exact = decimal.Decimal(abs(value))
    return exact.adjusted()


def render(value, code):
    if code in ("-", "R"):
        return shortest(value)
    if not math.isfinite(value):
        return special(value)
    negative = math.copysign(1.0, value) < 0
    letter, count = code[0], int(code[1:])
    if letter == "F":
        rounded = exact_rounded(value, -count)
        _, digits, exponent = digits_of(rounded)
        return fixed(negative, digits, exponent, count)
    if value == 0:
        if letter == "E":
            return scientific(negative, "", 0, count, 3)
        return "-0" if negative else "0"
    significant = count + 1 if letter == "E" else count
    rounded = exact_rounded(value, first_exponent(value) - significant + 1)
    _, digits, exponent = digits_of(rounded)
    if letter == "E":
        return scientific(negative, digits, exponent, count, 3)
    if exponent >= count or exponent < -4:
        return scientific(negative, digits, exponent, None, 2)
    return fixed(negative, digits, exponent, None)


def value_text(value):
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return repr(value)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "tests", "foundation", "number_format_golden.tsv")
    rows = []
    seen = set()
    for value in VALUES + random_values(32):
        if value_text(value) in seen:
            continue
        seen.add(value_text(value))
        for code in CODES:
            rows.append(f"{value_text(value)}\t{code}\t{render(value, code)}")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("# Generated by tools/gen_number_format_golden.py; do not edit.\n")
        f.write("# value\tcode (- = empty)\texpected text\n")
        f.write("\n".join(rows) + "\n")
    print(f"{len(rows)} rows written to {path}")


if __name__ == "__main__":
    main()
