# Side-by-side peer of bench_ImageGatherImport and the input of bench_NewImageStack, with segyio.
#   make <path> <bins> <traces per bin> <samples>: an IEEE file of gathers sorted by inline and
#     crossline (inline at byte 189, crossline at 193, both from 1 on a square-ish grid of bins;
#     angle at 41, azimuth at 45).
#   time <path>: segyio reading the inline and crossline words of every trace
#     (f.attributes(byte)[:]); prints "read_seconds".
import os
import sys
import time

import numpy as np
import segyio


def make(path, bins, fold, samples):
    side = int(np.ceil(np.sqrt(bins)))
    spec = segyio.spec()
    spec.format = 5
    spec.samples = range(samples)
    spec.tracecount = bins * fold
    k = np.arange(samples, dtype=np.float32)
    F = segyio.TraceField
    with segyio.create(path, spec) as f:
        f.bin.update({segyio.BinField.Interval: 4000, segyio.BinField.Samples: samples, segyio.BinField.Format: 5})
        t = 0
        for b in range(bins):
            il, xl = b // side + 1, b % side + 1
            for a in range(fold):
                f.header[t] = {F.INLINE_3D: il, F.CROSSLINE_3D: xl, F.ReceiverGroupElevation: a,
                               F.SourceSurfaceElevation: (7 * a) % 360, F.TRACE_SAMPLE_COUNT: samples,
                               F.TRACE_SAMPLE_INTERVAL: 4000}
                f.trace[t] = np.sin(0.05 * (1 + (il + xl + a) % 9) * k)
                t += 1


def timed(path):
    with segyio.open(path, ignore_geometry=True) as f:
        start = time.perf_counter()
        il = f.attributes(189)[:]
        xl = f.attributes(193)[:]
        read = time.perf_counter() - start
        assert len(il) == len(xl) == f.tracecount
    print('read_seconds', read)


if sys.argv[1] == 'make':
    make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    print('made', os.path.getsize(sys.argv[2]))
else:
    timed(sys.argv[2])
