#!/usr/bin/python3
"""Peer timing for the column travel-time schemes: scikit-fmm's first-order fast marching.

Reads a 2-D slowness section (float32, shape columns x rows, in ms per metre x 1000 as the
profiles hold it) from a .npy file or from the member "slowness" of a .npz archive, and times
skfmm.travel_time with order 1 from a point source at (column, row), cells dx x dz metres.
Prints "<best seconds of three> <time at the last column's source row in ms>", or
"skip <reason>" when scikit-fmm is missing. The import is not timed.

Usage: fmm_peer.py <file> <dx> <dz> <source column> <source row>
"""

import sys
import time


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    try:
        import numpy
        import skfmm
    except ImportError as error:
        print(f"skip {error}", flush=True)
        return 0
    path, dx, dz, column, row = argv[1], float(argv[2]), float(argv[3]), int(argv[4]), int(argv[5])
    data = numpy.load(path)
    slowness = data["slowness"] if path.endswith(".npz") else data
    speed = 1000.0 / numpy.maximum(slowness.astype(numpy.float64), 1e-6)
    phi = numpy.ones(slowness.shape)
    phi[column, row] = -1.0
    best = None
    for _ in range(3):
        start = time.perf_counter()
        times = skfmm.travel_time(phi, speed, dx=[dx, dz], order=1)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.6f} {1000.0 * float(times[-1, row]):.4f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
