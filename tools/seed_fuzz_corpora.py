#!/usr/bin/python3
"""Seeds the fuzz corpora under tests/fuzz/corpus/ from the test fixtures and
examples/, and writes the fuzz dictionary tests/fuzz/dovrakel.dict from the
class table and the function table.

Run from anywhere: /usr/bin/python3 tools/seed_fuzz_corpora.py
Seed files are named by the SHA-1 of their bytes, as the fuzz engine names the
inputs it adds, so running again adds nothing twice. Inputs added by hand
(reproducers of findings) are never removed.
"""

import hashlib
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "fuzz" / "corpus"


def add(target, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def scripts():
    found = sorted((ROOT / "tests" / "scripts").rglob("*.dvk")) + sorted((ROOT / "examples").glob("*.dvk"))
    return [p.read_bytes() for p in found]


# Scripts written for the fuzz seeds: object blocks, restraints, hidden
# numbers, comments and the encodings a hand-edited file may carry.
EXTRA_SCRIPTS = [
    "a = @1.5 min 1 max 2\nb = a*2 // twice\nc = sin(a)^2 + cos(a)^2\n",
    "a = 0*-1\nb = (a)*1\n",
    "x1 = @2.0{±0.1}\ny = 2*x1 + @3\n",
    "CALCULATION\n    Cycles 3\n    Stabilization Marquardt\nDATA \"data.xye\"\n    POLYNOMIAL @1 @0.1\n",
    "DATA \"data.xye\"\n    WeightPoint InverseE\n    FUNCTIONPSVOIGT @12 @5 @0.3 @0.5\n",
    b"a = @1.5\r\n// \xb1 0.1 typed in Latin-1\r\nb = a*2\r\n",
    b"\xef\xbb\xbfa = @1\nb = a/0\n",
    b"\xff\xfea\x00 \x00=\x00 \x00@\x001\x00\n\x00",
    "terminaldetail\na = 1\nb = a + RANDONGAUSS(1)\n",
]


def expressions(texts):
    out = set()
    for text in texts:
        for line in text.decode("utf-8", "replace").splitlines():
            m = re.match(r"\s*[A-Za-z_$][\w$]*(\{[^}]*\})?\s*=\s*(.+)", line)
            if m:
                out.add(re.split(r"\s(?:min|max)\s|//", m.group(2), flags=re.I)[0].strip())
    out.update(["2^3^2", "0*-1", "(1+2)*3/4 - 5", "sin(30)+2*-3", "b[2] + Pi", "sqrt(-1)", "1/0",
                "ln(0)", "1e308*10", "-1E-320/1E10", "((((1))))", "abs(-2.5{±0.1})", "PSVOIGTH(1,2,3,4)"])
    return sorted(o for o in out if o)


NUMBERS = ["0", "-0", "1.5", "+2.25", "-1E-05", "1.23456789E+15", "1,000.5", " 12 ", "NaN", "-Infinity",
           "1.7976931348623157E+308", "4.9406564584124654E-324", "2.2250738585072011e-308", "1e400", "1e-400",
           "0.1000000000000000055511151231257827", "1.5{±0.1}", "2.0{±0.03}", "123456789012345678901234567890",
           "2147483647", "-2147483648", "2147483648", ".5", "5.", "1e", "--1", "0x10"]


def Escaped(byte):
    """One byte of a dictionary entry as the fuzz engine reads it."""
    if byte in (0x22, 0x5C):
        return "\\" + chr(byte)
    if 0x20 <= byte < 0x7F:
        return chr(byte)
    return "\\x%02X" % byte


def dictionary():
    table = (ROOT / "language" / "ClassListTable.cpp").read_text()
    words = sorted(set(re.findall(r'row\("(\w+)"', table)))
    enums = sorted(set(w for group in re.findall(r'"\[([\w,]+)\]"', table) for w in group.split(",")))
    functions = (ROOT / "language" / "nodes" / "FunctionTable.cpp").read_text()
    names = sorted(set(re.findall(r'\{"([A-Z][A-Z0-9]*)"', functions)))
    tokens = words + [w.upper() for w in words] + enums + names + [
        "@", "{\xb1", "\xb1", "//", "=", "min", "max", "true", "false", "\"data.xye\"", "\"", "\r\n",
        "\t", "(", ")", "[", "]", "^", "E+", "E-", "NaN", "Infinity", "Pi", "X", "$1{", "\ufeff"]
    lines = ["# Keywords, enumerator values, functions and symbols of the script language,",
             "# for the fuzz engine (-dict). Written by tools/seed_fuzz_corpora.py."]
    seen = set()
    for token in tokens:
        if token in seen:
            continue
        seen.add(token)
        lines.append('"' + "".join(Escaped(b) for b in token.encode("utf-8")) + '"')
    (ROOT / "tests" / "fuzz" / "dovrakel.dict").write_text("\n".join(lines) + "\n", encoding="utf-8")


def main():
    texts = scripts() + [s.encode("utf-8") if isinstance(s, str) else s for s in EXTRA_SCRIPTS]
    for text in texts:
        add("script_run", text)
        add("script_run_data", re.sub(rb'"[^"\r\n]*\.xye"', b'"data.xye"', text))
    for path in sorted((ROOT / "tests").rglob("*.xye")) + sorted((ROOT / "examples").glob("*.xye")):
        add("xye_reader", path.read_bytes()[:2048])
    add("xye_reader", "10 0.5 20\r\n1\r\n2\r\n3\r\n")
    add("xye_reader", "// header form\n10, 1, 12\n5\n6\n7\n")
    add("xye_reader", b"\xff\xfe1\x00 \x002\x00\n\x00")
    for expression in expressions(texts):
        add("expression_parser", expression)
    for number in NUMBERS:
        add("number_reader", number)
    dictionary()


if __name__ == "__main__":
    main()
