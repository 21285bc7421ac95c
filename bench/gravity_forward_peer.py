#!/usr/bin/python3
"""Peer of the gravity forward benchmark, in NumPy.

"sum <folder> <R>": reads the model the benchmark wrote to <folder> (float32 density, prism
centre and prism height of nx * ny * nz cells, float64 acquisition elevation of nx * ny nodes,
all C order, and "nodes.txt" with the computed (row, column) pairs) and sums, for every node,
the point-mass terms of the cells within R nodes with the formulas of the library, vectorised
over the window. Prints "seconds <best of three>" and "tz_sum <sum of Tz over the nodes>".

"nagy x1 x2 y1 y2 z1 z2 rho [...]": the vertical attraction in mGal of each right rectangular
prism (metres, kg/m^3, depth positive downwards) by Nagy's closed form, seven numbers a prism.
Prints "nagy <value>" per prism. The gravity tests check the library against it too.
"""

import sys
import time

import numpy as np

FEET = 0.30480370641307
G = 6.674e-11


def forward(folder, radius):
    with open(folder + "/shape.txt") as f:
        nx, ny, nz, size = [float(v) for v in f.read().split()]
    nx, ny, nz = int(nx), int(ny), int(nz)
    density = np.fromfile(folder + "/density.bin", dtype=np.float32).reshape(nx, ny, nz).astype(np.float64)
    centre = np.fromfile(folder + "/centre.bin", dtype=np.float32).reshape(nx, ny, nz).astype(np.float64)
    height = np.fromfile(folder + "/height.bin", dtype=np.float32).reshape(nx, ny, nz).astype(np.float64)
    acquisition = np.fromfile(folder + "/acquisition.bin", dtype=np.float64).reshape(nx, ny)
    nodes = np.loadtxt(folder + "/nodes.txt", dtype=np.int64).reshape(-1, 2)
    d = FEET * size
    area = d * d
    mass = density * 1000.0 * (height * FEET * area)
    best = 1e300
    total = 0.0
    for _ in range(3):
        start = time.perf_counter()
        tz_sum = 0.0
        for r, c in nodes:
            i0, i1 = max(r - radius, 0), min(r + radius, nx - 1) + 1
            j0, j1 = max(c - radius, 0), min(c + radius, ny - 1) + 1
            x = ((r - np.arange(i0, i1)) * d)[:, None, None]
            y = ((c - np.arange(j0, j1)) * d)[None, :, None]
            z = (centre[i0:i1, j0:j1, :] - acquisition[r, c]) * FEET
            m = mass[i0:i1, j0:j1, :]
            r2 = x * x + y * y + z * z
            dist = np.sqrt(r2)
            g1 = G * m / (dist * r2)
            g5 = G * m / (r2 * dist * r2)
            tz = np.sum(z * g1) * 100000
            np.sum(x * g1), np.sum(y * g1)
            np.sum(3 * x * z * g5), np.sum(3 * y * z * g5), np.sum(3 * x * y * g5)
            np.sum((2 * x * x - y * y - z * z) * g5), np.sum((2 * y * y - x * x - z * z) * g5)
            np.sum((2 * z * z - x * x - y * y) * g5)
            tz_sum += tz
        best = min(best, time.perf_counter() - start)
        total = tz_sum
    print("seconds", best)
    print("tz_sum", total)


def nagy(x1, x2, y1, y2, z1, z2, rho):
    total = 0.0
    for i, x in enumerate((x1, x2)):
        for j, y in enumerate((y1, y2)):
            for k, z in enumerate((z1, z2)):
                r = np.sqrt(x * x + y * y + z * z)
                term = x * np.log(y + r) + y * np.log(x + r) - z * np.arctan2(x * y, z * r)
                total += (-1) ** (i + j + k) * term
    print("nagy", abs(G * rho * total) * 100000)


def main(argv):
    if len(argv) >= 3 and argv[1] == "sum":
        forward(argv[2], int(argv[3]) if len(argv) > 3 else 20)
    elif len(argv) >= 9 and argv[1] == "nagy" and (len(argv) - 2) % 7 == 0:
        values = [float(v) for v in argv[2:]]
        for k in range(0, len(values), 7):
            nagy(*values[k:k + 7])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
