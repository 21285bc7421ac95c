#!/usr/bin/python3
"""Peer of the dispersion benchmark, in NumPy.

"<folder> <traces> <rows> <df> <vmin> <dv> <velocities>": reads the spectra the benchmark wrote
(float64 real and imaginary parts, rows values per trace, in "spectra.bin") and the offsets
("offsets.txt"), and builds the frequency-phase-velocity image with the library's phase-shift
sums: per cell |sum over traces of U * exp(-i w x)|^2 with w = f * 6.2831852 / v, vectorised
over frequencies and traces. Prints "seconds <best of three>" and "sum <sum of the image>".
"""

import sys
import time

import numpy as np


def main():
    folder = sys.argv[1]
    traces, rows, df, vmin, dv, nv = sys.argv[2].split()
    traces, rows, nv = int(traces), int(rows), int(nv)
    df, vmin, dv = float(df), float(vmin), float(dv)
    raw = np.fromfile(folder + "/spectra.bin", dtype=np.float64).reshape(traces, rows, 2)
    U = raw[:, :, 0] + 1j * raw[:, :, 1]
    x = np.loadtxt(folder + "/offsets.txt").reshape(-1)
    f = np.arange(rows) * df
    best = 1e300
    image = None
    for _ in range(3):
        start = time.perf_counter()
        image = np.empty((rows, nv))
        for i in range(nv):
            w = f * 6.2831852 / (vmin + i * dv)
            image[:, i] = np.abs((U * np.exp(-1j * np.outer(x, w))).sum(axis=0)) ** 2
        best = min(best, time.perf_counter() - start)
    print("seconds", best)
    print("sum", float(image.sum()))


if __name__ == "__main__":
    main()
