# Side-by-side floor of bench_ResidualMoveout's correlation scans, with scipy.
#   time <pairs> <window> <lag>: correlates <pairs> windows of <window> samples against windows of
#     <window> + 2 <lag> samples (every lag of one scan) with scipy.signal.correlate (mode
#     'valid'); prints "seconds" and "pairs".
import sys
import time

import numpy as np
from scipy.signal import correlate

pairs, window, lag = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = np.random.default_rng(7)
a = rng.standard_normal((pairs, window)).astype(np.float32)
b = rng.standard_normal((pairs, window + 2 * lag)).astype(np.float32)
start = time.perf_counter()
total = 0.0
for i in range(pairs):
    total += float(correlate(b[i], a[i], mode='valid', method='direct')[lag])
seconds = time.perf_counter() - start
print('seconds', seconds)
print('pairs', pairs)
