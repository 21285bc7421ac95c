# Side-by-side peer of bench_DatasetBuild: the same float32 traces, per shot, scaled to int16 with
# one factor per trace (32000 / max |x|) and appended to one file with tofile. Making the traces
# is not timed. Prints "seconds <s>" and "bytes <n>", and "flushed_seconds <s>": the same with the
# file's bytes then flushed to the disk (fdatasync), the floor of a dataset that survives a crash.
import os
import sys
import time

import numpy as np

out, shots, traces, samples = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])

k = np.arange(samples, dtype=np.float64)
t = np.arange(traces)
total = 0.0
with open(out, 'wb') as f:
    for s in range(shots):
        freq = 0.01 * (1 + (t + s) % 16)
        amp = 100.0 + (t * 7 + s) % 1000
        x = (amp[:, None] * np.sin(freq[:, None] * k[None, :]) * np.exp(-0.002 * k)[None, :]).astype(np.float32)
        start = time.perf_counter()
        peak = np.abs(x).max(axis=1)
        scale = np.where(peak > 0, 32000.0 / np.where(peak > 0, peak, 1), 0).astype(np.float32)
        (x * scale[:, None]).astype(np.int16).tofile(f)
        f.flush()
        total += time.perf_counter() - start
    start = time.perf_counter()
    os.fdatasync(f.fileno())
    flush = time.perf_counter() - start
size = os.path.getsize(out)
os.remove(out)
print('seconds', total)
print('bytes', size)
print('flushed_seconds', total + flush)
