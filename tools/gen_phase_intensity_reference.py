#!/usr/bin/python3
"""Writes tests/diffraction/PhaseIntensityReference.h: for three structures
(silicon, rock salt, corundum on hexagonal axes), every reflection family
between 10 and 80 degrees 2-theta for lambda = 1.5406 A with its indices,
multiplicity, d-spacing, |F|^2, 2-theta, Lorentz-polarisation factor and the
integrated intensity |F|^2 * M * LP.

|F|^2 comes from cctbx by direct summation over the atoms with the
Waasmaier-Kirfel form factors ("wk1995"), no anomalous scattering and no
displacement factor (Uiso 0). The multiplicity is that of the
non-anomalous (Friedel-merged) family. LP is the program's form for an
unpolarised beam without monochromator,
    LP = (1 + cos^2 2theta) / (16 sin^2 theta cos theta),
so the intensity is what a phase of scale 1 gives its first peak.

Run with the Debian python3-cctbx package:
    /usr/bin/python3 tools/gen_phase_intensity_reference.py
"""

import math
import os

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

WAVELENGTH = 1.5406
TWO_THETA_MIN, TWO_THETA_MAX = 10.0, 80.0

STRUCTURES = [
    # name, cell, space group, [(label, element, site)]
    ("Silicon", (5.431, 5.431, 5.431, 90, 90, 90), "F d -3 m :2", [("Si", "Si", (0.125, 0.125, 0.125))]),
    ("RockSalt", (5.64, 5.64, 5.64, 90, 90, 90), "F m -3 m",
     [("Na", "Na", (0.0, 0.0, 0.0)), ("Cl", "Cl", (0.5, 0.5, 0.5))]),
    ("Corundum", (4.7589, 4.7589, 12.991, 90, 90, 120), "R -3 c :H",
     [("Al", "Al", (0.0, 0.0, 0.35216)), ("O", "O", (0.30624, 0.0, 0.25))]),
]


def lp_factor(two_theta):
    t = math.radians(two_theta) / 2
    return (1 + math.cos(2 * t) ** 2) / (16 * math.sin(t) ** 2 * math.cos(t))


def rows_of(cell, group, sites):
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scatterers = flex.xray_scatterer([xray.scatterer(label=label, site=site, u=0.0, scattering_type=element)
                  for label, element, site in sites])
    structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
    structure.scattering_type_registry(table="wk1995")
    d_min = WAVELENGTH / (2 * math.sin(math.radians(TWO_THETA_MAX) / 2))
    indices = miller.build_set(crystal_symmetry=symmetry, anomalous_flag=False, d_min=d_min * 0.999)
    f = structure.structure_factors(d_min=d_min * 0.999, algorithm="direct", anomalous_flag=False).f_calc()
    f = f.common_set(indices)
    multiplicities = f.multiplicities().data()
    d_spacings = f.d_spacings().data()
    rows = []
    for hkl, value, m, d in zip(f.indices(), f.data(), multiplicities, d_spacings):
        s = WAVELENGTH / (2 * d)
        if s >= 1:
            continue
        two_theta = math.degrees(2 * math.asin(s))
        if not TWO_THETA_MIN <= two_theta <= TWO_THETA_MAX:
            continue
        f2 = abs(value) ** 2
        lp = lp_factor(two_theta)
        rows.append((hkl, m, d, f2, two_theta, lp, f2 * m * lp))
    rows.sort(key=lambda r: -r[2])
    return rows


def main():
    lines = [
        "#pragma once",
        "// Written by tools/gen_phase_intensity_reference.py (cctbx, direct summation,",
        "// Waasmaier-Kirfel form factors); do not edit by hand. Every reflection family",
        "// of the structure between 10 and 80 degrees 2-theta for lambda 1.5406 A.",
        "",
        "#include <array>",
        "#include <vector>",
        "",
        "namespace PhaseReference {",
        "",
        "struct Family {",
        "    std::array<int, 3> hkl;  // one member, as cctbx lists it",
        "    int multiplicity;",
        "    double d;",
        "    double f2;",
        "    double twoTheta;",
        "    double lp;",
        "    double intensity;  // f2 * multiplicity * lp",
        "};",
        "",
    ]
    for name, cell, group, sites in STRUCTURES:
        lines.append(f"// {group}, cell {' '.join(str(c) for c in cell)}")
        lines.append(f"inline const std::vector<Family> {name} = {{")
        for hkl, m, d, f2, two_theta, lp, intensity in rows_of(cell, group, sites):
            lines.append(f"    {{{{{hkl[0]}, {hkl[1]}, {hkl[2]}}}, {m}, {d!r}, {f2!r}, {two_theta!r}, {lp!r}, {intensity!r}}},")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace PhaseReference")
    target = os.path.join(os.path.dirname(__file__), "..", "tests", "diffraction", "PhaseIntensityReference.h")
    with open(target, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
