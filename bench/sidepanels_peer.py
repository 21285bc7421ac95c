#!/usr/bin/python3
"""Peer of bench_SidePanels, in NumPy/SciPy, each best of three; prints "<name>_seconds <s>".
  sidepanels_peer.py cepstrum <samples>
      the cepstrum of one trace and its way back, in the transform's own convention (unitary,
      exp(+i...) forward, so NumPy's inverse first; logarithm floor -27.631021 below 1e-12).
  sidepanels_peer.py fft2 <rows> <samples> <fraction1> <fraction2>
      numpy.fft.fft2 and its inverse over the panel padded to powers of two, with the same rows
      and columns zeroed.
  sidepanels_peer.py kdtree <points>
      scipy.spatial.cKDTree queries (p = 1) of n first-model points among n second-model points.
"""

import sys
import time

import numpy


def best(step):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        step()
        times.append(time.perf_counter() - start)
    return min(times)


def power_of_two(n):
    p = 4
    while p < n:
        p *= 2
    return p


def cepstrum(n):
    x = numpy.random.default_rng(1).uniform(-1, 1, n).astype(numpy.float32)
    N = power_of_two(n)

    def step():
        X = numpy.fft.ifft(numpy.concatenate([x, numpy.zeros(N - n, numpy.float32)]), norm="ortho")
        m = numpy.abs(X)
        small = m < 1e-12
        L = numpy.where(small, -27.631021, numpy.log(numpy.where(small, 1.0, m))) + 1j * numpy.where(small, 0.0, numpy.angle(X))
        C = numpy.fft.fft(L, norm="ortho")
        back = numpy.fft.ifft(C, norm="ortho")
        E = numpy.exp(back.real) * (numpy.cos(back.imag) + 1j * numpy.sin(back.imag))
        numpy.fft.fft(E, norm="ortho")

    print("cepstrum_seconds", best(step))


def fft2(rows, samples, f1, f2):
    panel = numpy.random.default_rng(2).normal(size=(rows, samples)).astype(numpy.float32)
    L1, L2 = power_of_two(rows), power_of_two(samples)

    def step():
        a = numpy.zeros((L1, L2), numpy.float32)
        a[:rows, :samples] = panel
        X = numpy.fft.ifft2(a, norm="ortho")
        h1, h2 = L1 // 2, L2 // 2
        X[int(f1 * h1):h1 + 1, :] = 0
        X[:, int(f2 * h2):h2 + 1] = 0
        numpy.fft.fft2(X, norm="ortho").real[:rows, :samples]

    print("fft2_seconds", best(step))


def kdtree(n):
    from scipy.spatial import cKDTree
    rng = numpy.random.default_rng(3)
    second = rng.uniform(0, 50000, (n, 2))
    first = rng.uniform(0, 50000, (n, 2))

    def step():
        cKDTree(second).query(first, k=1, p=1)

    print("kdtree_seconds", best(step))


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "cepstrum":
        cepstrum(int(sys.argv[2]))
    elif mode == "fft2":
        fft2(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    elif mode == "kdtree":
        kdtree(int(sys.argv[2]))
