# Side-by-side peer of bench_StackPicking: scipy.signal.correlate(mode='full') of every stack with
# the pilot, the lag of the largest value taken as the pick.
#   stackpicking_peer.py <stacks file> <pilot file> <stacks> <samples>
# Prints "seconds" (the best of three) and "shifts_ok" (the share of lags found within one sample
# of the synthetic ones, (row * 7) % 21 - 10).
import sys
import time

import numpy as np
from scipy.signal import correlate

stacks = np.fromfile(sys.argv[1], dtype='<f4').reshape(int(sys.argv[3]), int(sys.argv[4]))
pilot = np.fromfile(sys.argv[2], dtype='<f4')
n = stacks.shape[1]
best = 1e300
lags = None
for _ in range(3):
    start = time.perf_counter()
    found = np.empty(stacks.shape[0], dtype=np.int64)
    for i in range(stacks.shape[0]):
        c = correlate(stacks[i], pilot, mode='full')
        found[i] = int(np.argmax(c)) - (n - 1)
    best = min(best, time.perf_counter() - start)
    lags = found
expected = (np.arange(stacks.shape[0]) * 7) % 21 - 10
print('seconds', best)
print('shifts_ok', float(np.mean(np.abs(lags - expected) <= 1)))
