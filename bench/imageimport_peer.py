# Side-by-side peer of bench_ImageImport, with segyio.
#   make <path> <inlines> <crosslines> <samples>: writes the post-stack IEEE file both sides read
#     (inline at byte 189 from 1, crossline at 193 from 1, inline-major).
#   time <path>: segyio reading every trace (f.trace.raw[:]); prints "read_seconds" and "bytes".
import os
import sys
import time

import numpy as np
import segyio


def make(path, inlines, crosslines, samples):
    spec = segyio.spec()
    spec.format = 5
    spec.samples = range(samples)
    spec.tracecount = inlines * crosslines
    k = np.arange(samples, dtype=np.float32)
    F = segyio.TraceField
    with segyio.create(path, spec) as f:
        f.bin.update({segyio.BinField.Interval: 4000, segyio.BinField.Samples: samples, segyio.BinField.Format: 5})
        i = 0
        for il in range(inlines):
            for xl in range(crosslines):
                f.header[i] = {F.INLINE_3D: il + 1, F.CROSSLINE_3D: xl + 1, F.TraceIdentificationCode: 1,
                               F.CDP_X: 1000 + 25 * il, F.CDP_Y: 2000 + 25 * xl,
                               F.TRACE_SAMPLE_COUNT: samples, F.TRACE_SAMPLE_INTERVAL: 4000}
                f.trace[i] = np.sin(0.01 * (1 + (il + xl) % 16) * k)
                i += 1


def timed(path):
    with segyio.open(path, ignore_geometry=True) as f:
        start = time.perf_counter()
        data = f.trace.raw[:]
        read = time.perf_counter() - start
        assert data.shape[0] == f.tracecount
    print('read_seconds', read)
    print('bytes', os.path.getsize(path))


if sys.argv[1] == 'make':
    make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    print('made', os.path.getsize(sys.argv[2]))
else:
    timed(sys.argv[2])
