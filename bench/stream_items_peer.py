# Side-by-side peer of bench_StreamItems: numpy, scipy and Python's sqlite3 doing what the
# processing items do to one reference gather, and numpy reading the big-endian trace rows of a
# Brenlow trace table. Prints "<name> <seconds>" (seconds per gather; per 10^6 rows for "rows").
import sqlite3, sys
import numpy as np
from scipy.linalg import solve_toeplitz
from scipy.signal import hilbert
from peer_timing import best

traces, samples, dt = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
rows_path, rows = sys.argv[4], int(sys.argv[5])
rng = np.random.default_rng(7)
g = rng.uniform(-1, 1, (traces, samples))
N = 1 << (samples - 1).bit_length()

# Band-pass: rfft of the zero-padded traces, the same trapezoid, irfft.
f = np.arange(N // 2 + 1) / (N * 0.001 * dt)
c = [3.0, 6.0, 35.0, 45.0]
H = np.zeros_like(f)
up = (f > c[0]) & (f < c[1]); H[up] = (f[up] - c[0]) / (c[1] - c[0])
H[(f >= c[1]) & (f <= c[2])] = 1
dn = (f > c[2]) & (f < c[3]); H[dn] = (c[3] - f[dn]) / (c[3] - c[2])
print('bandpass', best(lambda: np.fft.irfft(np.fft.rfft(g, N, axis=1) * H, N, axis=1)[:, :samples]))

# Hilbert envelope of the zero-padded traces.
print('hilbert', best(lambda: np.abs(hilbert(g, N, axis=1))[:, :samples]))

# Spiking deconvolution, operator length 21, 1 % pre-whitening, per trace.
L = 21
def decon():
    for x in g:
        r = np.correlate(x, x, 'full')[samples - 1:samples - 1 + L].copy()
        r[0] *= 1.01
        rhs = np.zeros(L); rhs[0] = 1
        op = solve_toeplitz(r, rhs)
        np.convolve(x, op)[:samples]
print('decon', best(decon))

# The SQL item's drop, create, fill, update and select per gather on ":memory:".
db = sqlite3.connect(':memory:')
cols = ['ShotID', 'StationID', 'Offset', 'Pick_User', 'Pick_Back1', 'TableGatherConn']
table = [(1, i, 10.0 * i, 100.0 + i, -9999.0, i) for i in range(traces)]
def sql():
    db.execute('DROP TABLE IF EXISTS Trace')
    db.execute('CREATE TABLE Trace (' + ', '.join(c + (' INTEGER' if c in ('ShotID', 'StationID', 'TableGatherConn') else ' Real') for c in cols) + ')')
    db.executemany('INSERT INTO Trace VALUES (?,?,?,?,?,?)', table)
    db.execute('BEGIN IMMEDIATE TRANSACTION')
    db.execute('update trace set Pick_Back1 = Pick_User + 10')
    db.execute('END TRANSACTION')
    db.execute('SELECT * FROM Trace').fetchall()
    db.execute('DROP TABLE IF EXISTS Trace')
db.isolation_level = None
print('sql', best(sql))

# The trace rows: shot ID, receiver ID (int32) and pick (float32), big-endian, 16 bytes a row.
dtype = np.dtype({'names': ['s', 'r', 'p'], 'formats': ['>i4', '>i4', '>f4'], 'offsets': [0, 4, 8], 'itemsize': 16})
def read_rows():
    a = np.fromfile(rows_path, dtype=dtype, count=rows)
    return int(a['s'].sum()) + int(a['r'].sum()) + float(a['p'].sum())
print('rows', best(read_rows))
