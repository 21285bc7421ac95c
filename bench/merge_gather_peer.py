# Side-by-side peer of bench_MergeGather: segyio reading each shot's traces of the same SEG-Y
# file into one numpy array, page cache warm. Prints "shot <seconds per shot>" (best of three
# passes over all shots).
import sys, time
import segyio

path, shots, traces = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

with segyio.open(path, 'r', ignore_geometry=True) as f:
    def one_pass():
        total = 0.0
        for s in range(shots):
            a = f.trace.raw[s * traces:(s + 1) * traces]
            total += float(a[traces // 2, a.shape[1] // 2])
        return total
    one_pass()  # warm
    best = None
    for _ in range(3):
        start = time.perf_counter()
        one_pass()
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print('shot', best / shots)
