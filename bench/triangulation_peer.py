#!/usr/bin/python3
"""Peer timing for the triangulation benchmark: scipy.spatial.Delaunay on random point sets of
the same sizes, for information. Prints "<n> <best seconds>" per size.

Usage: triangulation_peer.py [<n> ...]   (default 1000 4000 16000)
"""

import sys
import time

import numpy
from scipy.spatial import Delaunay


def main(argv):
    sizes = [int(a) for a in argv[1:]] or [1000, 4000, 16000]
    rng = numpy.random.default_rng(7)
    for n in sizes:
        pts = rng.uniform(0, 10000, size=(n, 2))
        best = min(timed(pts) for _ in range(5))
        print(n, f"{best:.6f}")


def timed(pts):
    start = time.perf_counter()
    Delaunay(pts)
    return time.perf_counter() - start


if __name__ == "__main__":
    main(sys.argv)
