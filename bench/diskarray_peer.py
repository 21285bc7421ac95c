# Side-by-side peer of bench_DiskArray: numpy writing and reading the same float file whole.
# Prints "<name> <seconds>".
import sys, time
import numpy as np

path, n = sys.argv[1], int(sys.argv[2])

def best(f, k=3):
    t = []
    for _ in range(k):
        s = time.perf_counter()
        f()
        t.append(time.perf_counter() - s)
    return min(t)

a = np.arange(n, dtype=np.float32)
print('put', best(lambda: a.tofile(path)))
print('get', best(lambda: float(np.fromfile(path, dtype=np.float32).sum())))
