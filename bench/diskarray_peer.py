# Side-by-side peer of bench_DiskArray: numpy writing and reading the same float file whole.
# Prints "<name> <seconds>".
import sys
import numpy as np
from peer_timing import best

path, n = sys.argv[1], int(sys.argv[2])

a = np.arange(n, dtype=np.float32)
print('put', best(lambda: a.tofile(path)))
print('get', best(lambda: float(np.fromfile(path, dtype=np.float32).sum())))
