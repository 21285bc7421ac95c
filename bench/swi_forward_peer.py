#!/usr/bin/python3
"""Peer of the forward-modelling benchmark, in NumPy.

"<n> <wavenumbers> <velocities>": the model of the benchmark (n layers of 5 m, Vs 200 + 40 i,
Vp = sqrt(3) Vs, density 2000) on the same grid of wavenumbers and trial velocities. Builds the
layer and half-space stiffness matrices of the library's formulas vectorised over the grid,
assembles the (2n + 2)-square global matrices, scales them by their mean entry magnitude and
takes numpy.linalg.det over the stack. Prints "seconds <best of three>" and "dets_per_s".
"""

import sys
import time

import numpy as np


def branch(x):
    # sqrt(1 - c^2/v^2) with the imaginary part -0.0: negative arguments give -i sqrt(-x).
    return np.where(x >= 0, np.sqrt(np.abs(x)) + 0j, -1j * np.sqrt(np.abs(x)))


def main():
    n, nk, nv = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    h = np.full(n, 5.0)
    vs = 200 + 40 * np.arange(n + 1, dtype=np.float64)
    vp = np.sqrt(3.0) * vs
    rho = np.full(n + 1, 2000.0)
    k = 6.28318 / (2 + np.arange(nk) * 4.0)
    c = 75 + np.arange(nv) * 510.0 / (nv - 1)
    K, C = np.meshgrid(k, c, indexing="ij")
    K = K.ravel()
    C = C.ravel()
    m = K.size
    size = 2 * n + 2
    best = 1e300
    for _ in range(3):
        start = time.perf_counter()
        G = np.zeros((m, size, size), dtype=np.complex128)
        for i in range(n):
            a, b = vp[i], vs[i]
            r = branch(1 - C * C / (a * a))
            s = branch(1 - C * C / (b * b))
            mu = rho[i] * b * b
            Cr, Sr = np.cosh(K * r * h[i]), np.sinh(K * r * h[i])
            Cs, Ss = np.cosh(K * s * h[i]), np.sinh(K * s * h[i])
            rs = r * s
            P = rho[i] * C * C * K / (2 * (1 - Cr * Cs) + (rs + 1 / rs) * Sr * Ss)
            A = P * (Cr * Ss / s - r * Sr * Cs)
            B = P * (Cr * Cs - rs * Sr * Ss - 1) - (1 + s * s) * K * mu
            E = P * (r * Sr - Ss / s)
            F = P * (Cs - Cr)
            Gm = P * (Sr * Cs / r - s * Cr * Ss)
            H = P * (s * Ss - Sr / r)
            L = np.stack([np.stack([A, B, E, F], -1), np.stack([B, Gm, -F, H], -1),
                          np.stack([E, -F, A, -B], -1), np.stack([F, H, -B, Gm], -1)], -2)
            G[:, 2 * i:2 * i + 4, 2 * i:2 * i + 4] += L
        a, b = vp[n], vs[n]
        r = branch(1 - C * C / (a * a))
        s = branch(1 - C * C / (b * b))
        u = K * rho[n] * b * b
        D = 1 - r * s
        q = 1 - s * s
        off = u * q / D - 2 * u
        G[:, 2 * n, 2 * n] += u * r * q / D
        G[:, 2 * n, 2 * n + 1] += off
        G[:, 2 * n + 1, 2 * n] += off
        G[:, 2 * n + 1, 2 * n + 1] += u * s * q / D
        mag = np.abs(G)
        big = mag > 1e-30
        scale = np.where(big.any(axis=(1, 2)), (mag * big).sum(axis=(1, 2)) / np.maximum(big.sum(axis=(1, 2)), 1), 1)
        G /= scale[:, None, None]
        d = np.linalg.det(G)
        best = min(best, time.perf_counter() - start)
    print("seconds", best)
    print("dets_per_s", m / best)
    print("finite", float(np.isfinite(d).mean()))


if __name__ == "__main__":
    main()
