# Side-by-side peer of bench_DiskTable: numpy reading and writing the same "/data" through a
# structured dtype built from the column layout the benchmark passes. Prints "<name> <seconds>".
import sys, os
import numpy as np
from peer_timing import best

path, rows = sys.argv[1], int(sys.argv[2])
names = sys.argv[3].split(',')
formats = sys.argv[4].split(',')
offsets = [int(x) for x in sys.argv[5].split(',')]
itemsize = int(sys.argv[6])
dt = np.dtype({'names': names, 'formats': formats, 'offsets': offsets, 'itemsize': itemsize})

# Building: the same columns the benchmark appends, filled into one structured array and written.
r = np.arange(rows, dtype=np.int64)
cols = {'ShotID': (100 + r // 1000).astype(np.int32), 'StationID': (r % 4001).astype(np.int32),
        'Pick_User': (r % 997).astype(np.float32), 'Pick_NN': (r % 991).astype(np.float32),
        'Counter': r, 'Easting': (r % 10007).astype(np.float64)}
out = path + '.peer'
def build():
    a = np.empty(rows, dtype=dt)
    for k, v in cols.items():
        a[k] = v
    a.tofile(out)
print('build', best(build, 2))
os.remove(out)

def read():
    a = np.fromfile(path, dtype=dt)
    return float(a['Pick_User'].sum())
read()
print('read', best(read))

def write():
    a = np.fromfile(path, dtype=dt)
    a['Pick_NN'] = 2.5
    a.tofile(path)
print('write', best(write))
