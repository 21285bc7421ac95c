# Side-by-side peer of bench_SegyImport, with segyio.
#   make <path> <shots> <traces> <samples>: writes the shot-sorted IBM file both sides read, with
#     the default pre-stack map's words (shot and station line*1000+point at 181 and 185,
#     coordinates at 73, 77, 81, 85 with scalar -100 at 71, elevations at 41 and 45).
#   time <path>: the header scan (f.attributes(byte)[:] of every key word the map reads) and the
#     whole read (f.trace.raw[:]); prints "scan_seconds", "read_seconds" and "bytes".
import os
import sys
import time

import numpy as np
import segyio

# 1-based bytes the default pre-stack map reads.
WORDS = [9, 41, 45, 69, 71, 73, 77, 81, 85, 181, 185]


def make(path, shots, traces, samples):
    spec = segyio.spec()
    spec.format = 1
    spec.samples = range(samples)
    spec.tracecount = shots * traces
    k = np.arange(samples, dtype=np.float32)
    with segyio.create(path, spec) as f:
        f.bin.update({segyio.BinField.Interval: 2000, segyio.BinField.Samples: samples, segyio.BinField.Format: 1})
        i = 0
        for s in range(shots):
            for t in range(traces):
                f.header[i] = {
                    segyio.TraceField.FieldRecord: s + 1,
                    segyio.TraceField.ReceiverGroupElevation: 100,
                    segyio.TraceField.SourceSurfaceElevation: 100,
                    segyio.TraceField.SourceGroupScalar: -100,
                    segyio.TraceField.SourceX: 100 * (1000 + 25 * s),
                    segyio.TraceField.SourceY: 100 * 500,
                    segyio.TraceField.GroupX: 100 * (1000 + 25 * (s + t)),
                    segyio.TraceField.GroupY: 100 * 520,
                    segyio.TraceField.CDP_X: 1 * 1000 + 100 + s,
                    segyio.TraceField.CDP_Y: 2 * 1000 + 1 + (s + t) % 1000,
                    segyio.TraceField.TRACE_SAMPLE_COUNT: samples,
                    segyio.TraceField.TRACE_SAMPLE_INTERVAL: 2000,
                }
                f.trace[i] = np.sin(0.01 * (1 + (t + s) % 16) * k)
                i += 1


def timed(path):
    with segyio.open(path, ignore_geometry=True) as f:
        start = time.perf_counter()
        keys = [f.attributes(b)[:] for b in WORDS]
        scan = time.perf_counter() - start
        start = time.perf_counter()
        data = f.trace.raw[:]
        read = time.perf_counter() - start
        assert len(keys) == len(WORDS) and data.shape[0] == f.tracecount
    print('scan_seconds', scan)
    print('read_seconds', read)
    print('bytes', os.path.getsize(path))


if sys.argv[1] == 'make':
    make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    print('made', os.path.getsize(sys.argv[2]))
else:
    timed(sys.argv[2])
