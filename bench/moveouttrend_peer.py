#!/usr/bin/python3
"""Peer timing for the windowed trend gather: SciPy's CubicSpline fitted and evaluated per trace
on traces of 2000 samples at 2 ms (sample k of trace i is sin(0.01 k + i), as bench_MoveoutTrend
makes them), 200 output times at 4 ms from 300 ms before each trace's trend time. Given the path
of bench_MoveoutTrend it runs that too and prints traces/s of both and their ratio.

Usage: moveouttrend_peer.py [path/to/bench_MoveoutTrend]
"""

import csv
import io
import subprocess
import sys
import time

import numpy
from scipy.interpolate import CubicSpline

TRACES = 2000  # per-trace cost is what counts; fewer traces keep the run short


def own_rate(binary):
    out = subprocess.run([binary, "--benchmark_filter=Window", "--benchmark_format=csv"], check=True,
                         capture_output=True, text=True).stdout
    start = out.find("name,")
    for row in csv.DictReader(io.StringIO(out[start:])):
        if row.get("name", "").startswith("Window/"):
            return float(row["items_per_second"])
    return None


def peer_rate():
    x = numpy.arange(2000) * 2.0
    rng = numpy.random.default_rng(3)
    trend = rng.uniform(300, 3000, TRACES)
    start = time.perf_counter()
    for i in range(TRACES):
        y = numpy.sin(0.01 * numpy.arange(2000) + i).astype(numpy.float32)
        times = trend[i] - 300 + numpy.arange(200) * 4.0
        CubicSpline(x, y, extrapolate=False)(times)
    return TRACES / (time.perf_counter() - start)


def main():
    peer = peer_rate()
    line = f"scipy {peer:.0f} traces/s"
    if len(sys.argv) > 1:
        own = own_rate(sys.argv[1])
        if own:
            line += f"  own {own:.0f} traces/s  ratio {own / peer:.2f}"
    print(line)


if __name__ == "__main__":
    main()
