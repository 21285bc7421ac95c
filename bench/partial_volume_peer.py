#!/usr/bin/python3
"""Peer timings for the partial volume benchmark.

Smoothing: a n1 x n2 x n3 volume of which a fraction of the columns is valid, smoothed the way
the separable forms of the volume's smoothings do it, with SciPy: correlate1d along the first
and second axes (and the third for the vertical forms) of value*mask*weight and of mask*weight,
mode='constant', then the quotient. Records: numpy.save and numpy.load of a float32 array of
the record's size through memory. Prints "<name> <a> <best seconds>" lines.

Usage: partial_volume_peer.py <n1> <n2> <n3> <fraction> <record n1> <record n2> <record n3> <a> [<a> ...]
"""

import io
import math
import sys
import time

import numpy
import scipy.ndimage as ndimage


def best_of(runs, step):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        step()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def decay(a, s):
    d = numpy.arange(-s, s + 1)
    return numpy.exp(-0.69 * numpy.abs(d) / max(a, 1)).astype(numpy.float32).astype(numpy.float64)


def separable(values, weights, kernels, eps):
    """values (n1, n2, n3) times weights (n1, n2), smoothed with one kernel per axis."""
    x = values * weights[:, :, None]
    y = weights
    for axis, kernel in enumerate(kernels[:2]):
        x = ndimage.correlate1d(x, kernel, axis=axis, mode="constant")
        y = ndimage.correlate1d(y, kernel, axis=axis, mode="constant")
    if len(kernels) > 2:
        x = ndimage.correlate1d(x, kernels[2], axis=2, mode="constant")
        ones = ndimage.correlate1d(numpy.ones(values.shape[2]), kernels[2], mode="constant")
        return x / (eps + y[:, :, None] * ones[None, None, :])
    return x / (eps + y[:, :, None])


def main(argv):
    if len(argv) < 9:
        sys.stderr.write(__doc__)
        return 2
    n1, n2, n3 = int(argv[1]), int(argv[2]), int(argv[3])
    fraction = float(argv[4])
    r1, r2, r3 = int(argv[5]), int(argv[6]), int(argv[7])
    half_widths = [int(a) for a in argv[8:]]

    rng = numpy.random.default_rng(1)
    values = rng.uniform(1.0, 5.0, size=(n1, n2, n3))
    mask = (rng.uniform(size=(n1, n2)) < fraction).astype(numpy.float64)
    weight = rng.uniform(0.0, 2.0, size=(n1, n2)) * mask

    for a in half_widths:
        s = 2 * a + 2
        w = decay(a, s)
        t = best_of(2, lambda: separable(values, mask, [w, w], 1e-10))
        print(f"smooth {a} {t:.6f}", flush=True)
        v = 0.5 / (numpy.abs(numpy.arange(-3, 4)) + 0.5)
        t = best_of(2, lambda: separable(values, mask, [w, w, v], 1e-12))
        print(f"smooth_hz {a} {t:.6f}", flush=True)
        e = min(max(a, 1), 100)
        d = numpy.arange(-(e + 3), e + 4)
        g = numpy.exp(-(d * d) * math.log(5.0) / (e * e))
        c = numpy.maximum(weight, 0) / (weight.max() + 1e-5)
        t = best_of(2, lambda: separable(values, c, [g, g], 1e-10))
        print(f"weighted {a} {t:.6f}", flush=True)

    array = numpy.random.default_rng(2).uniform(size=(r1, r2, r3)).astype(numpy.float32)
    stream = io.BytesIO()

    def save():
        stream.seek(0)
        stream.truncate()
        numpy.save(stream, array)

    print(f"npsave 0 {best_of(3, save):.6f}", flush=True)
    save()

    def load():
        stream.seek(0)
        numpy.load(stream)

    print(f"npload 0 {best_of(3, load):.6f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
