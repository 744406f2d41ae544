#!/usr/bin/python3
"""Reference discrete Fourier transforms from numpy for the radix-2 transform's tests.

Writes tests/language/math/fft_reference.tsv. Regenerate from the project root with:
    /usr/bin/python3 tools/math/gen_fft_fixture.py

Input of size n: the 64-bit linear congruential sequence s <- s * 6364136223846793005 +
1442695040888963407 (mod 2^64) started at s = n; each complex value takes two draws, each
draw d giving (d >> 11) * 2^-53 - 0.5 (exact in double; the test rebuilds the same input).
Directions: "n" is X[k] = sum x[j] exp(-2 pi i jk/n) (numpy.fft.fft), "p" the positive exponent
without scaling (numpy.fft.ifft with norm="forward").
Rows: n, direction, k, re, im. Sizes up to 32 list every k; larger sizes list sampled k and two
checksums: k = -1 holds sum_k (k mod 7 + 1) X[k], k = -2 holds sum_k |X[k]| in the re column.
"""
import os
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "language", "math", "fft_reference.tsv")
MASK = (1 << 64) - 1


def signal(n):
    s = n
    values = np.empty(n, dtype=complex)
    for j in range(n):
        parts = []
        for _ in range(2):
            s = (s * 6364136223846793005 + 1442695040888963407) & MASK
            parts.append((s >> 11) * 2.0 ** -53 - 0.5)
        values[j] = complex(parts[0], parts[1])
    return values


def sample_indices(n):
    ks = {0, 1, 2, 3, n // 4, n // 2 - 1, n // 2, n // 2 + 1, n - 1}
    for i in range(1, 7):
        ks.add((i * 2654435761) % n)
    return sorted(ks)


def main():
    lines = ["# n\tdirection\tk\tre\tim   (tools/math/gen_fft_fixture.py, numpy %s)" % np.__version__]
    for p in range(1, 17):
        n = 1 << p
        x = signal(n)
        for direction, X in (("n", np.fft.fft(x)), ("p", np.fft.ifft(x, norm="forward"))):
            ks = range(n) if n <= 32 else sample_indices(n)
            for k in ks:
                lines.append("%d\t%s\t%d\t%r\t%r" % (n, direction, k, X[k].real, X[k].imag))
            if n > 32:
                w = (np.arange(n) % 7 + 1).astype(float)
                c = np.sum(w * X)
                lines.append("%d\t%s\t-1\t%r\t%r" % (n, direction, c.real, c.imag))
                lines.append("%d\t%s\t-2\t%r\t0.0" % (n, direction, float(np.sum(np.abs(X)))))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
