#!/usr/bin/python3
"""Peer timing for the fast-marching benchmark.

Reads the speed grid (1 / slowness) member "speed" of an .npz archive, sets phi = r - h with r
the distance to the source node (so the zero level passes through the source's nearest nodes)
and times skfmm.travel_time(phi, speed, dx, order) for order 1 and 2, best of three, with the
import and the loading outside the timing. Adds h * s1 back (s1 the slowness at the source) and
writes the times as raw float64 to "<prefix>_order1.bin" and "<prefix>_order2.bin". Prints one
line per order: "<order> <best seconds>".

Usage: fast_marching_peer.py <speed.npz> <out prefix> <dx> <source index> [<source index> ...]
"""

import subprocess
import sys
import time


def import_skfmm():
    try:
        import skfmm  # noqa: F401
    except ImportError:
        # The benchmark machine may lack the peer; install it from the distribution.
        subprocess.run(["apt-get", "install", "-y", "python3-scikit-fmm"], check=True,
                       stdout=subprocess.DEVNULL)
    import numpy
    import skfmm
    return numpy, skfmm


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    numpy, skfmm = import_skfmm()
    speed = numpy.load(argv[1])["speed"].astype(numpy.float64)
    prefix = argv[2]
    dx = float(argv[3])
    source = [int(a) for a in argv[4:]]
    if len(source) != speed.ndim:
        sys.stderr.write("fast_marching_peer.py: the source needs one index per axis\n")
        return 2

    squared = numpy.zeros(speed.shape)
    for axis, at in enumerate(source):
        shape = [1] * speed.ndim
        shape[axis] = speed.shape[axis]
        d = (numpy.arange(speed.shape[axis], dtype=numpy.float64) - at) * dx
        squared = squared + (d * d).reshape(shape)
    h = dx
    phi = numpy.sqrt(squared) - h
    s1 = 1.0 / speed[tuple(source)]

    for order in (1, 2):
        best = None
        for _ in range(3):
            start = time.perf_counter()
            t = skfmm.travel_time(phi, speed, dx=dx, order=order)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        times = numpy.ma.filled(numpy.ma.asarray(t, dtype=numpy.float64), numpy.nan) + h * s1
        numpy.ascontiguousarray(times, dtype=numpy.float64).tofile(f"{prefix}_order{order}.bin")
        print(f"{order} {best:.6f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
