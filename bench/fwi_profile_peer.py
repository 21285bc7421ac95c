#!/usr/bin/python3
# numpy peer of the acoustic profile modeller's time step: the same passes (clip, source, the
# fourth-order Laplacian update, copies, buffer taper, air, three-point smoothing in z, surface
# recording) on a float32 grid of the same size, timed. Arguments: nx nz buffer steps.
# Prints "steps_per_second <value>".
import sys
import time

import numpy as np

nx, nz, f, steps = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
h, dt, freq = np.float32(10.0), np.float32(0.001), np.float32(10.0)
v = np.full((nx, nz), 2000.0, dtype=np.float32)
p, pp, qm, qp = (np.zeros((nx, nz), dtype=np.float32) for _ in range(4))
seismic = np.zeros((nx, 5000), dtype=np.float32)
surface = np.full(nx, f + 1)
air = np.arange(nz)[None, :] < surface[:, None]
w = (1 - 0.15 * np.arange(f) / (f - 1)).astype(np.float32)
# The buffer weights as one factor grid: each buffer node is damped once per direction pass.
taper = np.ones((nx, nz), dtype=np.float32)
taper[f - 1::-1, :] *= w[:, None]
taper[nx - f:, :] *= w[:, None]
taper[f:nx - f, f - 1::-1] *= w[None, :]
taper[f:nx - f, nz - f:] *= w[None, :]
X, Z = slice(2, nx - 2), slice(2, nz - 2)
c1, c2 = np.float32(1.3333334), np.float32(-0.083333336)
rows = np.arange(nx)


def smooth(a):
    c = a.copy()
    a[:, 1:-1] = 0.25 * c[:, :-2] + 0.5 * c[:, 1:-1] + 0.25 * c[:, 2:]


start = time.perf_counter()
for n in range(steps):
    np.clip(qp, -2000, 2000, out=qp)
    np.clip(qm, -2000, 2000, out=qm)
    np.clip(pp, -200, 200, out=pp)
    np.clip(p, -200, 200, out=p)
    t = np.float32((n - 100) * dt)
    a = (np.float32(6.28318) * freq) ** 2 * t * t
    p[f, surface[f]] = np.exp(-0.25 * a) * 100 * (1 - 0.5 * a)
    L = c1 * (p[1:nx - 3, Z] + p[3:nx - 1, Z] + p[X, 1:nz - 3] + p[X, 3:nz - 1]) \
        + c2 * (p[0:nx - 4, Z] + p[4:nx, Z] + p[X, 0:nz - 4] + p[X, 4:nz]) - 5 * p[X, Z]
    qp[X, Z] = qm[X, Z] + (L / (h * h)) * v[X, Z] * v[X, Z] * dt
    pp[X, Z] = p[X, Z] + qp[X, Z] * dt
    p[:] = pp
    qm[:] = qp
    p *= taper
    qm *= taper
    for a_ in (qp, qm, pp, p):
        a_[air] = 0
    for a_ in (qp, qm, pp, p):
        smooth(a_)
    k = n - 100
    if 0 <= k < 5000:
        seismic[:, k] = p[rows, surface]
elapsed = time.perf_counter() - start
print("steps_per_second", steps / elapsed)
