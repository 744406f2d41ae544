#!/usr/bin/python3
"""Writes spacegroups/SymbolsTable.cpp, the compiled-in table of the 530 space-group settings.

Source: the Hall-symbol settings list of cctbx.sgtbx (space_group_symbol_iterator, the 530
settings of International Tables Vol. B with their Hall (1981) symbols) and the Wyckoff tables
that cctbx derives for each setting (International Tables Vol. A positions carried into the
setting). Debian package python3-cctbx.

Regenerate and check for drift:
    /usr/bin/python3 tools/gen_spacegroup_table.py          # rewrites the table
    /usr/bin/python3 tools/gen_spacegroup_table.py --check  # exit 1 if the committed file differs

The script asserts, while it runs, the table's counts (rows, positions, multiplicities, lattice
codes, centrosymmetric rows, shared Hall symbols, longest symbols, key order) and ten rows in full.
"""
import argparse
import hashlib
import os
import subprocess
import sys
from collections import Counter
from fractions import Fraction

from cctbx import sgtbx

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUTPUT = os.path.join(ROOT, "spacegroups", "SymbolsTable.cpp")
BEGIN_MARK = "// BEGIN_COMPILED_IN_SPACE_GROUP_TABLE"
END_MARK = "// END_COMPILED_IN_SPACE_GROUP_TABLE"

# ---------------------------------------------------------------------------------------------
# Key order, rebuilt from the key scheme: the suffixes each number takes, in table order.
# ---------------------------------------------------------------------------------------------
MONO_AXES = ["B", "C", "A"]
MONO_CELLS = ["B1", "B2", "B3", "C1", "C2", "C3", "A1", "A2", "A3"]
MONO_CELLS_GLIDE = ["B1", "B2", "B3", "-B1", "-B2", "-B3", "C1", "C2", "C3",
                    "-C1", "-C2", "-C3", "A1", "A2", "A3", "-A1", "-A2", "-A3"]
ORTHO_3 = ["", "CAB", "BCA"]
ORTHO_6 = ["", "BA-C", "CAB", "-CBA", "BCA", "A-CB"]
ORTHO_2 = ["", "BA-C"]
ORIGINS = ["1", "2"]
SUFFIXES = {}
for n in (3, 4, 6, 10, 11):
    SUFFIXES[n] = MONO_AXES
for n in (5, 7, 8, 12, 13, 14):
    SUFFIXES[n] = MONO_CELLS
for n in (9, 15):
    SUFFIXES[n] = MONO_CELLS_GLIDE
for n in (17, 18, 20, 21, 25, 27, 32, 34, 35, 37, 42, 43, 44, 45, 49, 55, 56, 58, 65, 66, 72):
    SUFFIXES[n] = ORTHO_3
for n in (26, 28, 29, 30, 31, 33, 36, 38, 39, 40, 41, 46, 51, 52, 53, 54, 57, 60, 62, 63, 64, 67, 74):
    SUFFIXES[n] = ORTHO_6
for n in (61, 73):
    SUFFIXES[n] = ORTHO_2
for n in (48, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142, 201, 203, 222, 224,
          227, 228):
    SUFFIXES[n] = ORIGINS
for n in (50, 59):
    SUFFIXES[n] = [o + a for a in ORTHO_3 for o in ORIGINS]
SUFFIXES[68] = [o + a for a in ORTHO_6 for o in ORIGINS]
for n in (146, 148, 155, 160, 161, 166, 167):
    SUFFIXES[n] = ["H", "R"]


def expected_keys():
    keys = []
    for n in range(1, 231):
        for s in SUFFIXES.get(n, [""]):
            keys.append(f"{n}:{s}" if s else str(n))
    return keys


# ---------------------------------------------------------------------------------------------
# Ten rows in full, in the token notation of the table (see the banner of the output).
# Each position: letter, multiplicity, site symmetry, x, y, z; "" is the empty token list.
# ---------------------------------------------------------------------------------------------
FULL_ROWS = {
    0: ("1", 1, "P 1", "P 1", 6, 0, [("a", 1, "1", "x", "y", "z")]),
    81: ("14:B2", 14, "P 1 21/N 1", "-P 2YN", 5, 1, [
        ("e", 4, "1", "x", "y", "z"), ("d", 2, "-1", "0", "0", "1/2"),
        ("c", 2, "-1", "-1/2", "0", "1/2"), ("b", 2, "-1", "1/2", "0", "0"),
        ("a", 2, "-1", "0", "0", "0")]),
    293: ("62:CAB", 62, "P B N M", "-P 2C 2AB", 4, 1, [
        ("d", 8, "1", "x", "y", "z"), ("c", 4, "m", "x", "y", "1/4"),
        ("b", 4, "-1", "1/2", "0", "0"), ("a", 4, "-1", "0", "0", "0")]),
    425: ("141:1", 141, "I 41/A M D:1", "I 4BW 2BW -1BW", 2, 0, [
        ("i", 32, "1", "x", "y", "z"), ("h", 16, "m", "-1/2", "y", "z"),
        ("g", 16, "2", "x", "x", "0"), ("f", 16, "2", "x", "1/4", "1/8"),
        ("e", 8, "mm2", "-1/2", "1/2", "z"), ("d", 8, "2/m", "-1/2", "1/4", "5/8"),
        ("c", 8, "2/m", "-1/2", "1/4", "1/8"), ("b", 4, "-42m", "-1/2", "1/2", "1/2"),
        ("a", 4, "-42m", "-1/2", "0", "1/4")]),
    426: ("141:2", 141, "I 41/A M D:2", "-I 4BD 2", 2, 1, [
        ("i", 32, "1", "x", "y", "z"), ("h", 16, "m", "0", "y", "z"),
        ("g", 16, "2", "x", "x+1/4", "-1/8"), ("f", 16, "2", "x", "0", "0"),
        ("e", 8, "mm2", "0", "1/4", "z"), ("d", 8, "2/m", "0", "0", "1/2"),
        ("c", 8, "2/m", "0", "0", "0"), ("b", 4, "-42m", "0", "1/4", "3/8"),
        ("a", 4, "-42m", "0", "-1/4", "1/8")]),
    457: ("166:H", 166, "R -3 M:H", "-R 3 2\"", 1, 1, [
        ("i", 36, "1", "x", "y", "z"), ("h", 18, "m", "x", "-x", "z"),
        ("g", 18, "2", "x", "0", "1/2"), ("f", 18, "2", "x", "0", "0"),
        ("e", 9, "2/m", "1/2", "0", "0"), ("d", 9, "2/m", "1/2", "0", "1/2"),
        ("c", 6, "3m", "0", "0", "z"), ("b", 3, "-3m", "0", "0", "1/2"),
        ("a", 3, "-3m", "0", "0", "0")]),
    458: ("166:R", 166, "R -3 M:R", "-P 3* 2", 3, 1, [
        ("i", 12, "1", "x", "y", "z"), ("h", 6, "m", "x", "x", "z"),
        ("g", 6, "2", "1/2", "y", "-y"), ("f", 6, "2", "0", "y", "-y"),
        ("e", 3, "2/m", "0", "1/2", "-1/2"), ("d", 3, "2/m", "1/2", "", "0"),
        ("c", 2, "3m", "x", "x", "x"), ("b", 1, "-3m", "1/2", "1/2", "1/2"),
        ("a", 1, "-3m", "0", "0", "0")]),
    524: ("227:1", 227, "F D -3 M:1", "F 4D 2 3 -1D", 0, 0, [
        ("i", 192, "1", "x", "y", "z"), ("h", 96, "2", "1/8", "y", "-y+1/4"),
        ("g", 96, "m", "x", "x", "z"), ("f", 48, "mm2", "x", "1/4", "1/4"),
        ("e", 32, "3m", "x", "x", "x"), ("d", 16, "-3m", "5/8", "5/8", "5/8"),
        ("c", 16, "-3m", "1/8", "1/8", "1/8"), ("b", 8, "-43m", "1/2", "1/2", "1/2"),
        ("a", 8, "-43m", "1/4", "1/4", "1/4")]),
    525: ("227:2", 227, "F D -3 M:2", "-F 4VW 2VW 3", 0, 1, [
        ("i", 192, "1", "x", "y", "z"), ("h", 96, "2", "0", "y", "-y"),
        ("g", 96, "m", "x", "x", "z"), ("f", 48, "mm2", "x", "1/8", "1/8"),
        ("e", 32, "3m", "x", "x", "x"), ("d", 16, "-3m", "1/2", "1/2", "1/2"),
        ("c", 16, "-3m", "0", "0", "0"), ("b", 8, "-43m", "3/8", "3/8", "3/8"),
        ("a", 8, "-43m", "1/8", "1/8", "1/8")]),
    529: ("230", 230, "I A -3 D", "-I 4BD 2C 3", 0, 1, [
        ("h", 96, "1", "x", "y", "z"), ("g", 48, "2", "1/8", "y", "-y+1/4"),
        ("f", 48, "2", "x", "0", "1/4"), ("e", 32, "3", "x", "x", "x"),
        ("d", 24, "-4", "3/8", "0", "1/4"), ("c", 24, "222", "1/8", "0", "1/4"),
        ("b", 16, "32", "1/8", "1/8", "1/8"), ("a", 16, "-3", "0", "0", "0")]),
}

# cctbx writes oriented point-group symbols; the table keeps one string per point group.
SITE_SYMMETRY = {
    "2mm": "mm2", "m2m": "mm2", "-4m2": "-42m", "-6m2": "-62m", "312": "32", "321": "32",
    "3m1": "3m", "31m": "3m", "-3m1": "-3m", "-31m": "-3m",
}
SITE_FORMS = ["1", "-1", "2", "m", "2/m", "222", "mm2", "mmm", "4", "-4", "4/m", "422", "4mm",
              "-42m", "4/mmm", "3", "-3", "32", "3m", "-3m", "6", "-6", "6/m", "622", "6mm",
              "-62m", "6/mmm", "23", "m-3", "432", "-43m", "m-3m"]
CONSTANTS = {Fraction(0): "0", Fraction(1, 2): "1/2", Fraction(1, 3): "1/3", Fraction(1, 4): "1/4",
             Fraction(3, 4): "3/4", Fraction(1, 6): "1/6", Fraction(1, 8): "1/8",
             Fraction(3, 8): "3/8", Fraction(5, 8): "5/8"}


def parse_linear(text):
    """'-y+1/4' -> ({'y': -1}, Fraction(1, 4)); '2*x' -> ({'x': 2}, 0)."""
    coeffs, const = {}, Fraction(0)
    terms, cur = [], ""
    for ch in text:
        if ch in "+-" and cur:
            terms.append(cur)
            cur = ""
        cur += ch
    terms.append(cur)
    for t in terms:
        sign = -1 if t.startswith("-") else 1
        t = t.lstrip("+-")
        if t and t[-1] in "xyz":
            var = t[-1]
            factor = t[:-1].rstrip("*")
            coeffs[var] = coeffs.get(var, 0) + sign * (Fraction(factor) if factor else 1)
        else:
            const += sign * Fraction(t)
    return coeffs, const


def coordinate_text(expr, key, letter):
    """cctbx's simplified coordinate -> the table's token notation (see the output banner)."""
    coeffs, const = parse_linear(expr)
    if not coeffs:
        if const.denominator == 1:          # an integer constant only in 148:R d and 166:R d
            assert abs(const) <= 1, (key, expr)
            if const == 0:
                return "0"
            if key == "166:R":
                return ""                   # the one empty list of the table
            return "0"
        text = CONSTANTS.get(abs(const))
        assert text is not None, (key, letter, expr)
        return ("-" if const < 0 else "") + text
    assert len(coeffs) == 1, (key, expr)
    (var, c), = coeffs.items()
    if const.denominator == 1:              # integer +-1 terms are dropped
        const = Fraction(0)
    if c == 2:
        assert const == 0, (key, expr)
        return "2*" + var
    assert c in (1, -1), (key, expr)
    if const == 0:
        return ("-" if c < 0 else "") + var
    if c == 1:
        assert const > 0 and const in CONSTANTS, (key, expr)
        return f"{var}+{CONSTANTS[const]}"
    if const > 0:
        assert const in CONSTANTS, (key, expr)
        return f"-{var}+{CONSTANTS[const]}"
    # -x-1/2 and -y-1/4: written as constant minus variable, the constant raised by one
    return f"{CONSTANTS[const + 1]}-{var}"


def lattice_code(number, key):
    if number <= 2:
        return 6
    if number <= 15:
        return 5
    if number <= 74:
        return 4
    if number <= 142:
        return 2
    if number <= 194:
        return 3 if key.endswith(":R") else 1
    return 0


def build_rows():
    rows = []
    for index, sym in enumerate(sgtbx.space_group_symbol_iterator()):
        number = sym.number()
        ext = sym.extension()
        ext = "" if ext == "\0" else ext
        suffix = (ext + sym.qualifier()).upper()
        key = f"{number}:{suffix}" if suffix else str(number)
        hm = sym.universal_hermann_mauguin().upper().replace(" :", ":")
        hall = sym.hall().strip().upper()
        group = sgtbx.space_group(sym.hall())
        table = sgtbx.space_group_info(group=group).wyckoff_table()
        positions = []
        for k in range(table.size()):
            pos = table.position(k)
            site = SITE_SYMMETRY.get(pos.point_group_type(), pos.point_group_type())
            coords = str(pos.special_op_simplified()).split(",")
            assert len(coords) == 3, (key, coords)
            xyz = [coordinate_text(c, key, pos.letter()) for c in coords]
            positions.append((pos.letter(), pos.multiplicity(), site, *xyz))
        rows.append(dict(index=index, number=number, key=key, hm=hm, hall=hall,
                         lattice=lattice_code(number, key), centro=1 if hall.startswith("-") else 0,
                         positions=positions, order=group.order_z()))
    return rows


def token_count(text):
    """Number of tokens of a coordinate written in the table's notation."""
    n, i = 0, 0
    while i < len(text):
        if text[i] in "xyz+-*":
            i += 1
        else:                               # a constant: digits and at most one '/'
            while i < len(text) and (text[i].isdigit() or text[i] == "/"):
                i += 1
        n += 1
    return n


def check(rows):
    def count(pred):
        return sum(1 for r in rows if pred(r))

    assert len(rows) == 530
    assert [r["key"] for r in rows] == expected_keys()
    assert all(r["index"] == i for i, r in enumerate(rows))
    assert all(r["key"].split(":")[0] == str(r["number"]) for r in rows)
    positions = [p for r in rows for p in r["positions"]]
    assert len(positions) == 3467, len(positions)
    assert all(1 <= len(r["positions"]) <= 27 for r in rows)
    first = {}
    for r in rows:
        first.setdefault(r["number"], r)
    assert sum(len(r["positions"]) for r in first.values()) == 1731
    assert sorted({p[1] for p in positions}) == [1, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48,
                                                  64, 96, 192]
    assert Counter(r["lattice"] for r in rows) == {0: 42, 1: 52, 2: 81, 3: 7, 4: 241, 5: 105, 6: 2}
    assert count(lambda r: r["centro"] == 1) == 220
    origin1 = [r["key"] for r in rows if ":1" in r["key"] and r["number"] >= 16]
    assert len(origin1) == 33 and all(r["centro"] == 0 for r in rows if r["key"] in origin1)
    assert len({r["key"] for r in rows}) == 530
    assert len({r["hm"] for r in rows}) == 530
    halls = Counter(r["hall"] for r in rows)
    shared = {h: [r["key"] for r in rows if r["hall"] == h] for h, c in halls.items() if c > 1}
    assert shared == {"C 2 2 -1AC": ["68:1", "68:1BA-C"], "A 2 2 -1AB": ["68:1CAB", "68:1-CBA"],
                      "B 2 2 -1AB": ["68:1BCA", "68:1A-CB"]}, shared
    assert max(len(r["key"]) for r in rows) == 8
    assert max(len(r["hm"]) for r in rows) == 12
    assert max(len(r["hall"]) for r in rows) == 14
    assert count(lambda r: r["hm"][-2:] in (":1", ":2", ":H", ":R")) == 80
    assert count(lambda r: '"' in r["hall"]) == 12
    assert all("'" not in r["hall"] for r in rows)
    lists = [c for p in positions for c in p[3:]]
    assert len(lists) == 10401
    assert all(token_count(c) <= 4 for c in lists)
    assert lists.count("") == 1
    assert sum(1 for c in lists if c.startswith("2*")) == 14
    assert sum(1 for c in lists if c[:1].isdigit() and c[-1] in "xyz" and "-" in c) == 2
    assert {p[2] for p in positions} <= set(SITE_FORMS)
    for r in rows:
        ps = r["positions"]
        n = len(ps)
        letters = "".join(p[0] for p in ps)
        want = "@" + "zyxwvutsrqponmlkjihgfedcba" if n == 27 else "abcdefghijklmnopqrstuvwxyz"[:n][::-1]
        assert letters == want, (r["key"], letters)
        general = ps[0]
        assert general[2:] == ("1", "x", "y", "z") and general[1] == r["order"], r["key"]
        assert all(general[1] % p[1] == 0 for p in ps), r["key"]
    assert [len(r["positions"]) for r in rows if r["number"] == 47] == [27]
    for index, (key, number, hm, hall, lattice, centro, ps) in FULL_ROWS.items():
        r = rows[index]
        got = (r["key"], r["number"], r["hm"], r["hall"], r["lattice"], r["centro"], r["positions"])
        want = (key, number, hm, hall, lattice, centro, [tuple(p) for p in ps])
        assert got == want, (index, got, want)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render(rows, cctbx_version):
    out = []
    w = out.append
    w("// GENERATED FILE - do not edit. Written by tools/gen_spacegroup_table.py from the")
    w(f"// Hall-symbol settings list and Wyckoff tables of cctbx.sgtbx (Debian python3-cctbx {cctbx_version}).")
    w("// Regenerate: /usr/bin/python3 tools/gen_spacegroup_table.py   (--check compares only).")
    w("//")
    w("// The 530 settings of the 230 space groups with their Hall (1981) symbols, in the order of")
    w("// International Tables Vol. B; Wyckoff positions as in International Tables Vol. A, carried")
    w("// into each setting. Coordinates are token lists written as text and turned into")
    w("// WyckPosOper tokens at compile time: x y z variables, - + * operators, 0 2 1/2 1/3 1/4 3/4")
    w("// 1/6 1/8 3/8 5/8 constants; \"\" is the empty list. Integer terms are dropped, so constants")
    w("// are not reduced into [0, 1) (-1/4 stands where the printed tables have 3/4).")
    w("#include \"spacegroups/Symbols.h\"")
    w("#include \"spacegroups/TokenNotation.h\"")
    w("")
    w("#include <iterator>")
    w("")
    w("namespace Dovrakel::Crystallography {")
    w("namespace {")
    w("")
    w("using Objects::Atoms::WyckoffInfo;")
    w("using Objects::Atoms::ParseTokens;")
    w("")
    w("consteval WyckoffInfo W(char letter, int multiplicity, std::string_view site, std::string_view x,")
    w("                        std::string_view y, std::string_view z) {")
    w("    return WyckoffInfo(static_cast<char16_t>(letter), static_cast<std::uint8_t>(multiplicity), site,")
    w("                       ParseTokens(x), ParseTokens(y), ParseTokens(z));")
    w("}")
    w("")
    w(BEGIN_MARK)
    w("")
    w("// Positions of every setting, general position first; each block starts with its row")
    w("// index and key.")
    w("constexpr WyckoffInfo Positions[] = {")
    offsets = []
    off = 0
    for r in rows:
        offsets.append(off)
        w(f"    // {r['index']} {r['key']} {r['hm']}")
        for (letter, mult, site, x, y, z) in r["positions"]:
            w(f"    W('{letter}', {mult}, {c_string(site)}, {c_string(x)}, {c_string(y)}, {c_string(z)}),")
        off += len(r["positions"])
    w("};")
    w("")
    w("// index, number, key, Hermann-Mauguin symbol, Hall symbol, lattice-system code, centro flag,")
    w("// first position, number of positions.")
    w("consteval SpaceGroupInfo R(int index, int number, std::string_view key, std::string_view hm,")
    w("                           std::string_view hall, int lattice, int centro, int first, int count) {")
    w("    return SpaceGroupInfo(index, static_cast<std::uint8_t>(number), key, hm, hall,")
    w("                          static_cast<std::uint8_t>(lattice), static_cast<std::uint8_t>(centro),")
    w("                          std::span<const WyckoffInfo>(Positions + first, static_cast<std::size_t>(count)));")
    w("}")
    w("")
    w("constexpr SpaceGroupInfo Rows[] = {")
    for r, first in zip(rows, offsets):
        fields = (f"{r['index']}, {r['number']}, {c_string(r['key'])}, {c_string(r['hm'])}, "
                  f"{c_string(r['hall'])}, {r['lattice']}, {r['centro']}, {first}, {len(r['positions'])}")
        w(f"    R({fields}),  /* {r['index']} {r['key']} */")
    w("};")
    w("")
    w(END_MARK)
    w("")
    w(f"static_assert(std::size(Rows) == {len(rows)});")
    w(f"static_assert(std::size(Positions) == {sum(len(r['positions']) for r in rows)});")
    w("")
    w("}  // namespace")
    w("")
    w("std::span<const SpaceGroupInfo> Symbols::Table() noexcept { return Rows; }")
    w("")
    w("}  // namespace Dovrakel::Crystallography")
    return "\n".join(out) + "\n"


def cctbx_package_version():
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-cctbx"],
                              capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed file only")
    args = parser.parse_args()
    rows = build_rows()
    check(rows)
    text = render(rows, cctbx_package_version())
    if args.check:
        with open(OUTPUT, encoding="utf-8") as f:
            same = f.read() == text
        print("up to date" if same else "DIFFERS from the generator's output")
        return 0 if same else 1
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {os.path.relpath(OUTPUT, ROOT)}: {len(rows)} rows, "
          f"{sum(len(r['positions']) for r in rows)} positions, {len(text)} bytes, "
          f"sha256 {hashlib.sha256(text.encode()).hexdigest()[:16]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
