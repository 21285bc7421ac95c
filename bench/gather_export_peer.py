#!/usr/bin/python3
"""Side-by-side timing of Tools_Gather::export_numpy and numpy.save.

Runs bench_GatherExport (export_numpy of a 10,000 x 2,000 float32 gather) and numpy.save of an
array of the same shape into the same folder, each after one untimed write, and prints both
best times and their ratio (target: at most 1.5).

Usage: gather_export_peer.py <path to bench_GatherExport>
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import numpy


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    # The machine's write-back makes single timings noisy: the two sides take turns for a few
    # rounds and each keeps its best time.
    with tempfile.TemporaryDirectory(prefix="quandor-export-") as folder:
        env = dict(os.environ, QUANDOR_BENCH_DIR=folder)
        values = numpy.random.default_rng(11).uniform(-1, 1, size=(10000, 2000)).astype(numpy.float32)
        path = os.path.join(folder, "numpy_save.npy")
        numpy.save(path, values)  # untimed first write
        layer, peer = [], []
        for _ in range(7):
            out = subprocess.run([argv[1], "--benchmark_filter=^BM_export_numpy", "--benchmark_min_time=0.5",
                                  "--benchmark_format=json"],
                                 env=env, check=True, capture_output=True, text=True).stdout
            layer.append(json.loads(out)["benchmarks"][0]["real_time"])
            for _ in range(3):
                start = time.perf_counter()
                numpy.save(path, values)
                peer.append(1000.0 * (time.perf_counter() - start))
        layer_ms, numpy_ms = min(layer), min(peer)
    print(f"export_numpy {layer_ms:.1f} ms  numpy.save {numpy_ms:.1f} ms  ratio {layer_ms / numpy_ms:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
