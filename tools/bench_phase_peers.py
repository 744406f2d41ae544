#!/usr/bin/python3
"""Times the PbSO4 phase pattern against a peer and the arithmetic floor in one run, prints the ratios.

The problem is that of bench/phase_pattern_bench.cpp: anglesite, PbSO4 (Pnma, the five
sites of examples/anglesite/README.md), 2θ 10–160° in steps of 0.025° (6001 points),
Cu Kα1 + Kα2 at 1 : 0.5.

Like is timed against like: every side recomputes its pattern after a change of the cell
length a (alternately up and back by 1e-5 Å), so no side serves a cached pattern.

- xrayutilities: PowderModel.simulate of the same pattern in one process (mode 'local', one
  worker) after a change of a. It draws fundamental-parameters line profiles (emission
  spectrum convolved with the instrument), so it computes more per peak than this program,
  which draws the example's pseudo-Voigt; the ratio is printed for information, with no target.
- cctbx: direct structure factors of every reflection to d_min 0.6 Å, with f′ and f″.
- this program: bench_phase_pattern_bench (one recalculation after a change of a, one
  refinement cycle of the example's P variables) and bench_structure_factor_bench
  (Fresh/cell:0, the direct |F|² of PbSO4 to d 0.6 Å).
- the arithmetic floor, bench_arithmetic_floor_bench on one core in the same run: the
  example's own 765 peaks over the points the program draws, the Gaussian's exponential only
  where it counts; its 383 reflections x 24 positions; the 6001 x 32 normal matrix in four
  partial sums. The recalculation's floor is the profiles plus the structure
  factors; a cycle's floor is 2P + 2 recalculation floors and the normal matrix.

The rounds alternate between the peers, the floor and the benchmark programs so that the
ratios of one round share the machine's state; the medians over the rounds are printed with
the targets: a recalculation within 3x its floor, structure factors within 2x of cctbx, a
cycle within 20 recalculations.

Run from the project root after `make build`:
    /usr/bin/python3 tools/bench_phase_peers.py [--build build] [--rounds 3] [--threads 1]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

# Older OpenBLAS builds need these on some processors; they slow a current numpy,
# so this timing process runs without them (set before numpy loads).
for name in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
    os.environ.pop(name, None)

import numpy as np  # noqa: E402
import xrayutilities as xu  # noqa: E402
from cctbx import crystal, miller, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

CELL = (8.482, 5.398, 6.959)
SITES = [  # label, element, Wyckoff, free coordinates, (x, y, z), Uiso
    ("Pb", "Pb", "4c", (0.1879, 0.1670), (0.1879, 0.25, 0.1670), 0.0196),
    ("S", "S", "4c", (0.0633, 0.6842), (0.0633, 0.25, 0.6842), 0.010),
    ("O1", "O", "4c", (0.9080, 0.5961), (0.9080, 0.25, 0.5961), 0.012),
    ("O2", "O", "4c", (0.1935, 0.5431), (0.1935, 0.25, 0.5431), 0.012),
    ("O3", "O", "8d", (0.0811, 0.0272, 0.8086), (0.0811, 0.0272, 0.8086), 0.012),
]
# f′ and f″ at Cu Kα1 (Henke tables), the same complex factors in both calculations.
DISPERSION = {"Pb": (-4.07, 8.51), "S": (0.32, 0.56), "O": (0.05, 0.03)}
STEP = 1e-5  # the change of a, Å

RECALC_TARGET = 3.0  # recalculation / its floor
FACTOR_TARGET = 2.0  # this program's |F|² / cctbx
CYCLE_TARGET = 20.0  # cycle / recalculation


def median_seconds(call, repeat, inner=1):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(inner):
            call()
        times.append((time.perf_counter() - start) / inner)
    return statistics.median(times)


def xrayutilities_model():
    xu.config.NTHREADS = 1
    elements = xu.materials.elements
    lattice = xu.materials.SGLattice(
        "62", *CELL, atoms=[getattr(elements, s[1]) for s in SITES],
        pos=[(s[2], s[3]) for s in SITES], b=[8 * np.pi ** 2 * s[5] for s in SITES])
    powder = xu.simpack.Powder(xu.materials.Crystal("PbSO4", lattice), 1)
    emission = {"emiss_wavelengths": (1.5405929e-10, 1.5444274e-10), "emiss_intensities": (1.0, 0.5),
                "emiss_gauss_widths": (3e-14, 3e-14), "emiss_lor_widths": (5e-14, 6e-14)}
    return xu.simpack.PowderModel(powder, I0=1000, fpsettings={"emission": emission}, tt_cutoff=165)


class ChangingA:
    """Simulates the peer's pattern after a change of a, alternately up and back."""

    def __init__(self, model, two_theta):
        self.model, self.two_theta, self.up = model, two_theta, True
        self.params = model.create_fitparameters()
        self.name = next(n for n in self.params if n.endswith("_a"))
        self.a0 = self.params[self.name].value

    def __call__(self):
        self.params[self.name].value = self.a0 + STEP if self.up else self.a0
        self.up = not self.up
        self.model.set_lmfit_parameters(self.params)
        return self.model.simulate(self.two_theta, mode="local")


def cctbx_structure():
    symmetry = crystal.symmetry(unit_cell=CELL + (90, 90, 90), space_group_symbol="Pnma")
    scatterers = flex.xray_scatterer()
    for label, element, _, _, site, u in SITES:
        fp, fdp = DISPERSION[element]
        scatterers.append(xray.scatterer(label=label, site=site, u=u, scattering_type=element, fp=fp, fdp=fdp))
    structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
    structure.scattering_type_registry(table="wk1995")
    indices = miller.build_set(crystal_symmetry=symmetry, anomalous_flag=False, d_min=0.6)
    return structure, indices


def google_benchmark(program, pattern):
    out = subprocess.run([program, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    found = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row["time_unit"]]
            found[row["run_name"]] = (row["real_time"] * scale, row)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--threads", type=int, default=1, choices=(1, 4),
                        help="threads of this program's rows (the peers and the floor run on one)")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    phase_bench = os.path.join(bin_dir, "bench_phase_pattern_bench")
    factor_bench = os.path.join(bin_dir, "bench_structure_factor_bench")
    floor_bench = os.path.join(bin_dir, "bench_arithmetic_floor_bench")
    for program in (phase_bench, factor_bench, floor_bench):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: run make build first")

    two_theta = np.round(np.arange(10.0, 160.0 + 1e-9, 0.025), 3)
    model = xrayutilities_model()
    changing = ChangingA(model, two_theta)
    changing()  # the first pattern builds the line profiles of the model
    structure, indices = cctbx_structure()

    recalc_name = f"BM_RecalculationAfterA/threads:{args.threads}/real_time"
    cycle_name = f"BM_RefinementCycle/threads:{args.threads}/real_time"
    rows = []
    try:
        for _ in range(args.rounds):
            xu_time = median_seconds(changing, 4)
            cc_time = median_seconds(
                lambda: indices.structure_factors_from_scatterers(structure, algorithm="direct").f_calc(), 5, 20)
            floor = google_benchmark(floor_bench, ".")
            profiles, factors_floor, normal = (floor[name][0] for name in
                                               ("BM_Profiles", "BM_StructureFactors", "BM_NormalMatrix"))
            ours = google_benchmark(phase_bench, f"threads:{args.threads}/")
            factors = google_benchmark(factor_bench, "^Fresh/cell:0$")
            recalc = ours[recalc_name][0]
            cycle, cycle_row = ours[cycle_name]
            fresh, fresh_row = factors["Fresh/cell:0"]
            rows.append({"xu": xu_time, "cctbx": cc_time, "recalc": recalc, "cycle": cycle, "fresh": fresh,
                         "profiles": profiles, "factors": factors_floor, "normal": normal,
                         "P": int(cycle_row["P"]), "records": int(fresh_row["records"]),
                         "reflections": indices.size()})
    finally:
        model.close()

    def med(key):
        return statistics.median(r[key] for r in rows)

    def ratio(f):
        return statistics.median(f(r) for r in rows)

    p = rows[0]["P"]
    peer_ratio = ratio(lambda r: r["xu"] / r["recalc"])
    floor_ratio = ratio(lambda r: r["recalc"] / (r["profiles"] + r["factors"]))
    factor_ratio = ratio(lambda r: r["fresh"] / r["cctbx"])
    cycle_ratio = ratio(lambda r: r["cycle"] / r["recalc"])
    cycle_floor = ratio(lambda r: r["cycle"] / ((2 * p + 2) * (r["profiles"] + r["factors"]) + r["normal"]))
    print(f"PbSO4, 6001 points, two lines; {args.rounds} rounds, medians; this program on {args.threads} thread(s),"
          " the peer and the floor on one")
    print(f"  floor, pseudo-Voigt profiles, the program's peaks and windows: {med('profiles') * 1e3:9.3f} ms")
    print(f"  floor, structure factors, the example's reflections:     {med('factors') * 1e3:9.3f} ms")
    print(f"  floor, normal matrix 6001 x 32:                          {med('normal') * 1e3:9.3f} ms")
    print(f"  recalculation after a change of a (pseudo-Voigt):            {med('recalc') * 1e3:9.3f} ms")
    print(f"    recalculation / its floor = {floor_ratio:6.2f}   (target <= {RECALC_TARGET:g})")
    print(f"  xrayutilities simulate after a change of a (fundamental parameters): {med('xu') * 1e3:9.3f} ms")
    print(f"    xrayutilities / recalculation = {peer_ratio:7.1f}   (different profiles: no target)")
    print(f"  cctbx direct F, {rows[0]['reflections']} reflections to 0.6 A:   {med('cctbx') * 1e3:9.3f} ms")
    print(f"  this program's |F|^2, {rows[0]['records']} records:          {med('fresh') * 1e3:9.3f} ms")
    print(f"    this program / cctbx = {factor_ratio:7.2f}   (target <= {FACTOR_TARGET:g})")
    print(f"  one refinement cycle, P = {p}:                  {med('cycle') * 1e3:9.3f} ms")
    print(f"    cycle / recalculation = {cycle_ratio:7.1f}   (target <= {CYCLE_TARGET:g})")
    print(f"    cycle / its floor ((2P + 2) recalculation floors + normal matrix) = {cycle_floor:6.2f}")


if __name__ == "__main__":
    main()
