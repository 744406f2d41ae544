#!/usr/bin/python3
"""Writes examples/anglesite/pbso4.xye from the measured PbSO4 X-ray pattern.

The source is the file example/tutorial-pbso4/xray.dat.gz of the Debian package
objcryst-fox (a structure-solution program; GPL-2): the laboratory Cu K-alpha
pattern of anglesite, PbSO4, that R. J. Hill distributed for the IUCr
Commission on Powder Diffraction refinement round robin (J. Appl. Cryst. 25
(1992) 589-610).  Its first line holds the start, the step and the end of 2θ
(10, 0.025, 160 degrees) and a title; the counts follow, ten to a line.

The output has one point a line: 2θ, the counts, and their standard
uncertainty sqrt(counts) (at least 1).  Fetch and unpack the package, then run
from the project root:
    apt-get download objcryst-fox && dpkg -x objcryst-fox_*.deb /tmp/fox
    /usr/bin/python3 tools/gen_anglesite_pattern.py \
        /tmp/fox/usr/share/doc/objcryst-fox/example/tutorial-pbso4/xray.dat.gz
"""
import gzip
import math
import sys

with gzip.open(sys.argv[1], "rt") as f:
    header = f.readline().split()
    counts = [int(v) for line in f for v in line.split()]

start, step, end = (float(v) for v in header[:3])
points = round((end - start) / step) + 1
if len(counts) != points:
    sys.exit(f"expected {points} counts, found {len(counts)}")

with open("examples/anglesite/pbso4.xye", "w", newline="") as out:
    for i, y in enumerate(counts):
        out.write(f"{start + i * step:.3f} {y} {math.sqrt(max(y, 1)):.4f}\r\n")
