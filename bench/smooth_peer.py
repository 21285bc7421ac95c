#!/usr/bin/python3
"""Peer timing for the grid smoothing benchmark.

Smooths an n x n grid the way the separable window smoothing does, with SciPy:
correlate1d along both axes of v*mask and of mask, kernel w(|k|) = exp(-0.69 |k| / h) for
k = -2h .. 2h, zero outside the grid, then the quotient. Prints one line per half-width:
"<h> <best seconds>".

Usage: smooth_peer.py <n> <h> [<h> ...]
"""

import subprocess
import sys
import time


def import_scipy():
    try:
        import scipy.ndimage  # noqa: F401
    except ImportError:
        # The benchmark machine may lack the peer; install it from the distribution.
        subprocess.run(["apt-get", "install", "-y", "python3-scipy"], check=True,
                       stdout=subprocess.DEVNULL)
    import numpy
    import scipy.ndimage
    return numpy, scipy.ndimage


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    numpy, ndimage = import_scipy()
    n = int(argv[1])
    half_widths = [int(a) for a in argv[2:]]

    rng = numpy.random.default_rng(1)
    values = rng.uniform(-10.0, 10.0, size=(n, n))
    mask = (rng.uniform(size=(n, n)) < 0.5).astype(numpy.float64)

    for h in half_widths:
        k = numpy.arange(-2 * h, 2 * h + 1)
        kernel = numpy.exp(-0.69 * numpy.abs(k) / h).astype(numpy.float32).astype(numpy.float64)
        best = None
        for _ in range(3):
            start = time.perf_counter()
            weighted = values * mask
            for axis in (0, 1):
                weighted = ndimage.correlate1d(weighted, kernel, axis=axis, mode="constant")
            weights = mask
            for axis in (0, 1):
                weights = ndimage.correlate1d(weights, kernel, axis=axis, mode="constant")
            result = weighted / (1e-20 + weights)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        assert result.shape == (n, n)
        print(f"{h} {best:.6f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
