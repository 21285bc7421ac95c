#!/usr/bin/python3
"""Peer of bench_VelocityScan: the same semblance panel in NumPy/SciPy, following the moveout and
semblance rules the library applies (hyperbolic input times, stretch ratios capped at 5, the
stretch mute at 25 %, a cubic spline per trace that reads 0 outside the trace, the semblance in a
window of w + 2 samples, 0 where fewer than 10 traces are live). The gather is the benchmark's:
240 traces at offsets 25 … 6000 m, 1500 samples at 2 ms, three 25 Hz Ricker reflectors. The
splines are fitted once per trace. Prints "panel_seconds <s>" (best of three).
Other sizes: velocityscan_peer.py <traces> <samples> <digi> <velocities> <first velocity> <step>.
"""

import sys
import time

import numpy
from scipy.interpolate import CubicSpline

TRACES, SAMPLES, DIGI, VELOCITIES, WINDOW, STRETCH = 240, 1500, 2.0, 200, 11, 25.0
VMIN, DV = 1500.0, 10.0
if len(sys.argv) == 7:
    TRACES, SAMPLES, DIGI, VELOCITIES = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    VMIN, DV = float(sys.argv[5]), float(sys.argv[6])


def gather():
    t = numpy.arange(SAMPLES) * DIGI
    x = 25.0 * (numpy.arange(TRACES) + 1)
    data = numpy.zeros((TRACES, SAMPLES))
    for t0, v in ((400, 1800), (1200, 2400), (2200, 3000)):
        arrival = 1000.0 * numpy.sqrt(t0 * t0 * 1e-6 + (x / v) ** 2)
        a = numpy.pi * 25.0 * (t[None, :] - arrival[:, None]) * 1e-3
        data += (1 - 2 * a * a) * numpy.exp(-a * a)
    return x, data.astype(numpy.float32)


def panel(x, splines):
    t = numpy.arange(SAMPLES) * DIGI
    h = WINDOW // 2
    rows = []
    for iv in range(VELOCITIES):
        v = VMIN + DV * iv
        tin = 1000.0 * numpy.sqrt(t[None, :] ** 2 * 1e-6 + (x[:, None] / v) ** 2)
        ratio = numpy.where(t[None, :] > 0.1, numpy.minimum(tin / numpy.maximum(t[None, :], 1e-30), 5.0), 5.0)
        ratio[:, 0] = ratio[:, 1]
        limit = 1 + 0.01 * STRETCH
        over = ratio >= limit
        mute = numpy.where(over.any(axis=1), SAMPLES - 1 - numpy.argmax(over[:, ::-1], axis=1), 0)
        out = numpy.empty((TRACES, SAMPLES))
        for i, s in enumerate(splines):
            out[i] = s(tin[i])
        live = numpy.arange(SAMPLES)[None, :] >= mute[:, None]
        out = numpy.where(live, numpy.nan_to_num(out), 0.0)
        s1 = out.sum(axis=0)
        s2 = (out * out).sum(axis=0)
        fold = live.sum(axis=0)
        num = numpy.where(fold > 0.5, s1 * s1, 0.0)
        den = numpy.where(fold > 0.5, s2, 0.0)
        cn = numpy.concatenate(([0.0], numpy.cumsum(num)))
        cd = numpy.concatenate(([0.0], numpy.cumsum(den)))
        j = numpy.arange(SAMPLES)
        lo = numpy.maximum(j - h - 1, 0)
        hi = numpy.minimum(j + h + 1, SAMPLES - 1)
        n = cn[hi + 1] - cn[lo]
        d = cd[hi + 1] - cd[lo]
        rows.append(numpy.where((fold >= 10) & (d > 1e-10), n / numpy.where(d > 0, d, 1), 0.0))
    return numpy.array(rows)


def main():
    x, data = gather()
    t = numpy.arange(SAMPLES) * DIGI
    splines = [CubicSpline(t, row, extrapolate=False) for row in data]
    best = 1e300
    for _ in range(3):
        start = time.perf_counter()
        panel(x, splines)
        best = min(best, time.perf_counter() - start)
    print("panel_seconds", best)


if __name__ == "__main__":
    main()
