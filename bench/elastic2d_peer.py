#!/usr/bin/python3
# numpy peer of the elastic modeller's time step: the same passes on the same grid, timed.
# Arguments: nx nz steps. Prints "steps_per_second <value>".
import sys
import time

import numpy as np

nx, nz, steps = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
h, dt, s = 10.0, 0.002, 2
c = dt / h
vs = np.full((nx, nz), 500.0)
rho = np.full((nx, nz), 2000.0)
vp = vs * np.sqrt(3.0)
mu = vs * (rho * vs)
lm = (vp * vp - 2 * vs * vs) * rho
b = c / rho
taper = np.ones((nx, nz))
vx, vz, txx, tzz, txz, sx, sz = (np.zeros((nx, nz)) for _ in range(7))
src = 2 * 21
I = slice(1, nx - 1)
start = time.perf_counter()
for n in range(steps):
    t = n * dt - 0.12
    tzz[src, s] += 10000.0 * (1 - 1973.9 * t * t) * np.exp(-986.96 * t * t)
    vx[I, s + 1:nz - 1] += b[I, s + 1:nz - 1] * (txx[I, s + 1:nz - 1] - txx[0:nx - 2, s + 1:nz - 1]) \
        + b[I, s + 1:nz - 1] * (txz[I, s + 1:nz - 1] - txz[I, s:nz - 2])
    vz[I, s:nz - 1] += b[I, s:nz - 1] * (tzz[I, s + 1:nz] - tzz[I, s:nz - 1]) \
        + b[I, s:nz - 1] * (txz[2:nx, s:nz - 1] - txz[I, s:nz - 1])
    temp = vx[I, s + 1] + vz[I, s] + vz[0:nx - 2, s]
    r = lm[I, s] / (2 * mu[I, s] + lm[I, s])
    vz[I, s - 1] = vz[I, s + 1] + r * ((vx[2:nx, s] - vx[I, s]) + (vx[2:nx, s + 1] - vx[I, s + 1]))
    vx[I, s] = temp
    J = slice(s, nz - 1)
    p = lm[I, J] + 2 * mu[I, J]
    a = vx[2:nx, J] - vx[I, J]
    e = vz[I, J] - vz[I, s - 1:nz - 2]
    txx[I, J] += c * p * a + c * lm[I, J] * e
    tzz[I, J] += c * lm[I, J] * a + c * p * e
    K = slice(s + 1, nz - 1)
    txz[I, K] += c * mu[I, K] * (vx[I, s + 2:nz] - vx[I, K]) + c * mu[I, K] * (vz[I, K] - vz[0:nx - 2, K])
    txx[I, s] = 0
    txz[I, s] = 0
    tzz[I, s] = -tzz[I, s + 1]
    for f in (vx, vz, txx, tzz, txz):
        f *= taper
    sx += vx
    sz += vz
elapsed = time.perf_counter() - start
print("steps_per_second", steps / elapsed)
