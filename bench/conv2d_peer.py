# Side-by-side peer of bench_Conv2D: scipy.signal.correlate2d(mode='same', boundary='fill') on
# the same arrays, read from the raw little-endian double files the benchmark writes.
#   conv2d_peer.py <image file> <rows> <columns> <filter file> <rows> <columns>
# Prints "seconds" (the best of three) and "checksum" (the sum of the result).
import sys
import time

import numpy as np
from scipy.signal import correlate2d

image = np.fromfile(sys.argv[1], dtype='<f8').reshape(int(sys.argv[2]), int(sys.argv[3]))
filt = np.fromfile(sys.argv[4], dtype='<f8').reshape(int(sys.argv[5]), int(sys.argv[6]))
best = 1e300
for _ in range(3):
    start = time.perf_counter()
    out = correlate2d(image, filt, mode='same', boundary='fill')
    best = min(best, time.perf_counter() - start)
print('seconds', best)
print('checksum', float(out.sum()))
