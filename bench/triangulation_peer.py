#!/usr/bin/python3
"""Peer timing for the triangulation benchmark: scipy.spatial.Delaunay on random point sets of
the sizes bench_Triangulation uses (1000, 4000, 16000), for information. Given the path of
bench_Triangulation it runs that too and prints the ratio of the two times per size.

Usage: triangulation_peer.py [path/to/bench_Triangulation]
Prints "<n> <scipy seconds> [<own seconds> <ratio>]" per size.
"""

import csv
import io
import subprocess
import sys
import time

import numpy
from scipy.spatial import Delaunay

SIZES = [1000, 4000, 16000]


def own_times(binary):
    """Seconds per size from the benchmark's CSV output (its own lines go to stdout too)."""
    out = subprocess.run([binary, "--benchmark_format=csv"], check=True, capture_output=True, text=True).stdout
    start = out.find("name,")
    times = {}
    for row in csv.DictReader(io.StringIO(out[start:])):
        if not row.get("name", "").startswith("Generate/"):
            continue
        n = int(row["name"].split("/")[1])
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row["time_unit"]]
        times[n] = float(row["real_time"]) * scale
    return times


def timed(pts):
    start = time.perf_counter()
    Delaunay(pts)
    return time.perf_counter() - start


def main(argv):
    own = own_times(argv[1]) if len(argv) > 1 else {}
    rng = numpy.random.default_rng(7)
    for n in SIZES:
        pts = rng.uniform(0, 10000, size=(n, 2))
        best = min(timed(pts) for _ in range(5))
        line = f"{n} {best:.6f}"
        if n in own:
            line += f" {own[n]:.6f} {own[n] / best:.1f}"
        print(line)


if __name__ == "__main__":
    main(sys.argv)
