#!/usr/bin/python3
"""Writes crystal/XrayScatteringTable.cpp, the compiled-in X-ray form-factor table (210 rows).

Source: the Waasmaier & Kirfel (1995) coefficients, Acta Cryst. A51, 416-431, as the DABAX
file f0_WaasKirf.dat of Debian python3-periodictable carries them (six decimals), for every
species of that file except the valence-shell rows Cval and Siva and Pu6+, which the program
does not offer. Two rows are not in that file and are written here:
  - "H": a five-Gaussian fit of bonded hydrogen with c = 0 (twelve significant digits), which
    falls off more slowly than the free atom; the file's own hydrogen row becomes "HISO";
  - "Y3+": the publication's row, missing from the DABAX file.

Regenerate and check for drift:
    /usr/bin/python3 tools/gen_form_factor_table.py          # rewrites the table
    /usr/bin/python3 tools/gen_form_factor_table.py --check  # exit 1 if the committed file differs

While it runs the script asserts: every coefficient of the 210 rows equals, as a 32-bit float,
the one of cctbx.eltbx.xray_scattering.wk1995 (Debian python3-cctbx) for the same label
("HISO" is cctbx's "Hiso"), and the row order equals cctbx's wk1995 order without the three
species left out; twelve rows equal their printed values digit for digit; the sign counts
(30 rows with a negative amplitude, 92 with a negative constant, 14 with a negative exponent);
C + sum(A) lies within 0.04 of Z - Charge for every row.
"""
import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys

from cctbx.eltbx import xray_scattering

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUTPUT = os.path.join(ROOT, "crystal", "XrayScatteringTable.cpp")
SOURCE = "/usr/lib/python3/dist-packages/periodictable/xsf/f0_WaasKirf.dat"
BEGIN_MARK = "// BEGIN_COMPILED_IN_FORM_FACTOR_TABLE"
END_MARK = "// END_COMPILED_IN_FORM_FACTOR_TABLE"

LEFT_OUT = {"Cval", "Siva", "Pu6+"}

# Rows as text: a1..a5, b1..b5, c.
BONDED_H = ("-0.117103661459", "0.00934859438867", "0.270068598623", "0.284341399492",
            "0.552871721265", "3.05984661463", "0.746557743911", "3.29178616951",
            "32.6456509125", "11.5463566492", "0")
Y3PLUS = ("46.660366", "10.369686", "4.623042", "-62.170834", "17.471146",
          "-0.019971", "13.180257", "0.176398", "-0.016727", "1.467348", "19.023842")

# Printed rows (a1..a5, b1..b5, c) that the file's rows must reproduce exactly.
PRINTED = {
    "HISO": "0.413048 0.294953 0.187491 0.080701 0.023736 15.569946 32.398468 5.711404 61.889874 1.334118 0.000049",
    "HE": "0.732354 0.753896 0.283819 0.190003 0.039139 11.553918 4.595831 1.546299 26.463964 0.377523 0.000487",
    "LI": "0.974637 0.158472 0.811855 0.262416 0.790108 4.334946 0.342451 97.102966 201.363831 1.409234 0.002542",
    "C": "2.657506 1.078079 1.490909 -4.24107 0.713791 14.780758 0.776775 42.086842 -0.000294 0.239535 4.297983",
    "N": "11.89378 3.277479 1.858092 0.858927 0.912985 0.000158 10.232723 30.34469 0.656065 0.217287 -11.804902",
    "O": "2.960427 2.508818 0.637853 0.722838 1.142756 14.182259 5.936858 0.112726 34.958481 0.39024 0.027014",
    "FE": "12.311098 1.876623 3.066177 2.070451 6.975185 5.009415 0.014461 18.74304 82.767876 0.346506 -0.304931",
    "CF": "33.794075 25.467693 16.048487 3.657525 16.008982 0.550447 3.581973 14.357388 96.064972 0.05245 3.005326",
    "H1-": "0.70226 0.763666 0.248678 0.261323 0.023017 23.945604 74.897919 6.773289 233.58345 1.337531 0.000425",
    "O2-": "3.990247 2.300563 0.6072 1.907882 1.16708 16.639956 5.636819 0.108493 47.299709 0.379984 0.025429",
    "FE3+": "9.721638 63.403847 2.141347 2.629274 7.033846 4.869297 0.000293 4.867602 13.539076 0.33852 -61.930725",
    "PU4+": "15.416219 32.610569 22.256662 0.719495 15.518152 0.061456 0.607938 3.411848 37.628792 14.46436 3.480408",
}


class Row:
    def __init__(self, key, z, charge, texts):
        self.key, self.z, self.charge = key, z, charge
        self.a, self.b, self.c = list(texts[0:5]), list(texts[5:10]), texts[10]

    def values(self):
        return [float(t) for t in self.a + self.b + [self.c]]


def charge_of(label):
    m = re.fullmatch(r"[A-Z][a-z]?(\d)([+-])", label)
    if not m:
        return 0
    return int(m.group(1)) * (1 if m.group(2) == "+" else -1)


def read_source():
    """The file's rows as (Z, label, texts in a1..a5 b1..b5 c order)."""
    rows = []
    lines = open(SOURCE, encoding="ascii").read().splitlines()
    for i, line in enumerate(lines):
        if not line.startswith("#S"):
            continue
        _, z, label = line.split()
        assert lines[i + 2].split()[1:] == "a1 a2 a3 a4 a5 c b1 b2 b3 b4 b5".split(), label
        t = lines[i + 3].split()
        assert len(t) == 11, label
        rows.append((int(z), label, t[0:5] + t[6:11] + [t[5]]))
    assert len(rows) == 211, len(rows)
    return rows


def build_rows():
    neutral, ions = [], []
    for z, label, texts in read_source():
        if label in LEFT_OUT:
            continue
        if label == "H":
            neutral.append(Row("HISO", z, 0, texts))
        elif charge_of(label) == 0:
            assert re.fullmatch(r"[A-Z][a-z]?", label), label
            neutral.append(Row(label.upper(), z, 0, texts))
        else:
            ions.append(Row(label.upper(), z, charge_of(label), texts))
    ions.append(Row("Y3+", 39, 3, Y3PLUS))
    neutral.sort(key=lambda r: r.z)  # stable: HISO stays first of Z 1
    ions.sort(key=lambda r: (r.z, abs(r.charge)))
    return [Row("H", 1, 0, BONDED_H)] + neutral + ions


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def check(rows):
    assert len(rows) == 210 and len({r.key for r in rows}) == 210
    assert sum(1 for r in rows if r.charge == 0) == 99
    assert len({r.z for r in rows if r.charge != 0}) == 74

    cctbx_labels = [e.label() for e in xray_scattering.wk1995_iterator()]
    cctbx_labels = [l for l in cctbx_labels if l not in ("Cval", "Sival", "Pu6+")]
    assert [("HISO" if l == "Hiso" else l.upper()) for l in cctbx_labels] == [r.key for r in rows]

    for r, label in zip(rows, cctbx_labels):
        g = xray_scattering.wk1995(label, True).fetch()
        theirs = list(g.array_of_a()) + list(g.array_of_b()) + [g.c()]
        mine = [f32(v) for v in r.values()]
        assert mine == theirs, (r.key, mine, theirs)

        # Every key reduces to its element's symbol: drop charge characters, then "ISO".
        symbol = r.key.rstrip("0123456789+-")
        symbol = symbol[:-3] if symbol.endswith("ISO") else symbol
        assert symbol.capitalize() == label.rstrip("0123456789+-").replace("iso", "")

        a0 = r.values()
        assert abs(a0[10] + sum(a0[0:5]) - (r.z - r.charge)) < 0.04, r.key

    by_key = {r.key: r for r in rows}
    for key, printed in PRINTED.items():
        assert by_key[key].values() == [float(t) for t in printed.split()], key

    assert sum(1 for r in rows if any(float(a) < 0 for a in r.a)) == 30
    assert sum(1 for r in rows if float(r.c) < 0) == 92
    negative_b = [r.key for r in rows if any(float(b) < 0 for b in r.b)]
    assert negative_b == ["C", "CA2+", "Y3+", "ZR4+", "NB3+", "NB5+", "MO3+", "MO5+", "RU3+",
                          "RU4+", "CE4+", "PR4+", "EU3+", "TL3+"], negative_b


def number(text):
    """The row's decimal as a C++ double literal, with the digits of its source."""
    return text if re.search(r"[.eE]", text) else text + ".0"


def render(rows):
    sha = hashlib.sha256(open(SOURCE, "rb").read()).hexdigest()
    pkg = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "python3-periodictable"],
                         capture_output=True, text=True).stdout.strip()
    out = []
    out.append("// GENERATED FILE - do not edit. Written by tools/gen_form_factor_table.py from")
    out.append(f"// periodictable/xsf/f0_WaasKirf.dat (Debian python3-periodictable {pkg}),")
    out.append(f"// SHA-256 {sha}.")
    out.append("// Regenerate: /usr/bin/python3 tools/gen_form_factor_table.py   (--check compares only).")
    out.append("//")
    out.append("// Waasmaier & Kirfel (1995), Acta Cryst. A51, 416-431: f0(s) = c + sum a_i exp(-b_i s^2),")
    out.append("// s = sin(theta)/lambda in 1/angstrom, valid for 0 <= s <= 6. Row 0 (\"H\") is a separate fit")
    out.append("// of bonded hydrogen; \"HISO\" is the publication's free hydrogen atom. Rows: key, a1..a5,")
    out.append("// b1..b5, c, Z, charge.")
    out.append('#include "crystal/XrayScattering.h"')
    out.append("")
    out.append("namespace Dovrakel::Objects::Atoms {")
    out.append("namespace {")
    out.append("")
    out.append(BEGIN_MARK)
    out.append("constexpr std::array<XrayScatteringInfo, XrayScattering::Count> kRows{{")
    for i, r in enumerate(rows):
        a = ", ".join(number(t) for t in r.a)
        b = ", ".join(number(t) for t in r.b)
        out.append(f'    {{"{r.key}", {{{a}}},')
        out.append(f"     {{{b}}}, {number(r.c)}, {r.z}, {r.charge}}},  // {i} {r.key}")
    out.append("}};")
    out.append(END_MARK)
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const std::array<XrayScatteringInfo, XrayScattering::Count>& XrayScattering::XrayScatteringInfos() {")
    out.append("    return kRows;")
    out.append("}")
    out.append("")
    out.append("}  // namespace Dovrakel::Objects::Atoms")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    rows = build_rows()
    check(rows)
    text = render(rows)
    if args.check:
        same = os.path.exists(OUTPUT) and open(OUTPUT, encoding="utf-8").read() == text
        print("up to date" if same else f"{OUTPUT} differs")
        return 0 if same else 1
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {OUTPUT}: {len(rows)} rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
