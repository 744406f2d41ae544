#!/usr/bin/python3
"""Writes the element data files kept beside the program: resources/HenkeASF/*.nff and
resources/Abs/*.txt, one file per element H to U (Z 1-92).

HenkeASF: the Henke, Gullikson & Davis tables of f1 and f2 (Atomic Data and Nuclear Data
Tables 54 (1993) 181-342), as the 92 .nff files of Debian python3-periodictable carry them
(periodictable/xsf), byte for byte, but for one mend: in si.nff the two rows after 1838.80 eV
carry swapped energies (1839., 1838.90). The rows keep their order and get 1838.90 and 1839.,
so f2 rises through the K edge (0.367, 2.266, 4.158) as in cctbx's Henke table; sorting the
rows instead would put a spike there.

Abs: the NIST mass attenuation coefficients (Hubbell & Seltzer, NISTIR 5632) of
cctbx.eltbx.attenuation_coefficient (Debian python3-cctbx), get_table(symbol).mu_rho_at_ev,
in cm^2/g: a header line, then tab-separated rows of energy (eV) and value at the element's
Henke energies from 1000 to 30000 eV, plus rows 0.1 eV either side of each NIST absorption
edge in that range that the Henke grid does not already bracket that closely, so that linear
interpolation does not smear the edge. Energies strictly ascend.

Regenerate and check for drift:
    /usr/bin/python3 tools/gen_element_data_files.py          # rewrites both folders
    /usr/bin/python3 tools/gen_element_data_files.py --check  # exit 1 if a committed file differs

While it runs the script asserts: 92 files of each kind with strictly ascending energies; the
mended silicon rows agree with cctbx's Henke table; every Abs value is positive and finite.
"""
import argparse
import glob
import math
import os
import sys

from cctbx.eltbx import attenuation_coefficient, henke

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
HENKE_IN = "/usr/lib/python3/dist-packages/periodictable/xsf"
HENKE_OUT = os.path.join(ROOT, "resources", "HenkeASF")
ABS_OUT = os.path.join(ROOT, "resources", "Abs")

SI_SWAPPED = b"1839.\t2.82204\t2.26608\t\r\n1838.90\t7.96957\t4.15773\t\r\n"
SI_MENDED = b"1838.90\t2.82204\t2.26608\t\r\n1839.\t7.96957\t4.15773\t\r\n"

E_MIN, E_MAX = 1000.0, 30000.0
EDGE_STEP = 0.1  # eV either side of an edge


def henke_rows(data):
    """(energy, f1, f2) of every data line of a .nff text."""
    lines = data.decode("ascii").splitlines()
    rows = []
    for line in lines[1:]:
        if line.strip():
            e, f1, f2 = (float(x) for x in line.split("\t")[:3])
            rows.append((e, f1, f2))
    return rows


def assert_ascending(energies, name):
    bad = [(a, b) for a, b in zip(energies, energies[1:]) if not b > a]
    assert not bad, (name, bad[:3])


def henke_files():
    """{symbol: bytes} of the shipped .nff files."""
    files = {}
    for path in sorted(glob.glob(os.path.join(HENKE_IN, "*.nff"))):
        symbol = os.path.basename(path)[:-4].capitalize()
        data = open(path, "rb").read()
        if symbol == "Si":
            assert data.count(SI_SWAPPED) == 1
            data = data.replace(SI_SWAPPED, SI_MENDED)
            table = henke.table("Si")
            for e, _, f2 in henke_rows(data):
                if 1838.7 < e < 1839.1:
                    assert abs(table.at_ev(e).fdp() - f2) < 0.01 * f2, (e, f2, table.at_ev(e).fdp())
        assert_ascending([r[0] for r in henke_rows(data)], symbol)
        files[symbol] = data
    assert len(files) == 92
    return files


def edges_ev(table):
    """The NIST absorption edges: energies that the table lists twice, in eV."""
    energies = [e * 1e6 for e in table.energy()]
    return sorted({round(a, 3) for a, b in zip(energies, energies[1:]) if a == b})


def number(x):
    return f"{x:.10g}"


def absorption_text(symbol, henke_energies):
    table = attenuation_coefficient.get_table(symbol)
    grid = [e for e in henke_energies if E_MIN <= e <= E_MAX]
    energies = set(grid)
    for edge in edges_ev(table):
        if not E_MIN <= edge <= E_MAX:
            continue
        below = any(edge - EDGE_STEP - 1e-9 <= e < edge for e in grid)
        above = any(edge < e <= edge + EDGE_STEP + 1e-9 for e in grid)
        if not (below and above):
            energies.update({round(edge - EDGE_STEP, 4), round(edge + EDGE_STEP, 4)})
    energies = sorted(energies)
    assert_ascending(energies, symbol)
    lines = ["E(eV)\tmu/rho(cm2/g)"]
    for e in energies:
        value = table.mu_rho_at_ev(e)
        assert value > 0 and math.isfinite(value), (symbol, e, value)
        lines.append(f"{number(e)}\t{value:.6g}")
    return ("\n".join(lines) + "\n").encode("ascii")


def outputs():
    files = {}
    for symbol, data in henke_files().items():
        files[os.path.join(HENKE_OUT, symbol.lower() + ".nff")] = data
        energies = [r[0] for r in henke_rows(data)]
        files[os.path.join(ABS_OUT, symbol.lower() + ".txt")] = absorption_text(symbol, energies)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    files = outputs()
    if args.check:
        stale = [p for p, d in files.items() if not os.path.exists(p) or open(p, "rb").read() != d]
        print("\n".join(stale) if stale else "up to date")
        return 1 if stale else 0
    os.makedirs(HENKE_OUT, exist_ok=True)
    os.makedirs(ABS_OUT, exist_ok=True)
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)
    print(f"wrote {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
