#!/usr/bin/python3
# The segyio side of bench_VnsWindowSegyImport: "make <path> <traces> <samples>" writes the test
# volume; "read <path>" reads every trace with CdpX and CdpY and prints "<seconds> <bytes>".
import sys
import time

import numpy as np
import segyio


def make(path, traces, samples):
    spec = segyio.spec()
    spec.format = 1
    spec.samples = list(range(samples))
    spec.tracecount = traces
    values = np.linspace(1500, 4000, samples, dtype=np.float32)
    with segyio.create(path, spec) as f:
        for t in range(traces):
            f.header[t] = {segyio.su.cdpx: 10 * (t % 300), segyio.su.cdpy: 10 * (t // 300)}
            f.trace[t] = values
        f.bin.update(hns=samples, hdt=4000)


def read(path):
    start = time.perf_counter()
    total = 0
    with segyio.open(path, ignore_geometry=True) as f:
        xs = f.attributes(segyio.su.cdpx)[:]
        ys = f.attributes(segyio.su.cdpy)[:]
        for trace in f.trace:
            total += trace.nbytes
        total += xs.nbytes + ys.nbytes
    print(time.perf_counter() - start, total)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        read(sys.argv[2])
