# Side-by-side peer of bench_Npz: numpy.savez into a BytesIO and numpy.load of those bytes for a
# gather of traces x samples float32 plus eight vectors (float32 offsets, seven int64 keys).
# Prints "savez <seconds>" and "load <seconds>", the best of three each.
import io, sys
import numpy as np
from peer_timing import best

traces, samples = int(sys.argv[1]), int(sys.argv[2])
rng = np.random.default_rng(7)
arrays = {'trace': rng.uniform(-1, 1, (traces, samples)).astype('<f4'),
          'offset': np.arange(traces, dtype='<f4')}
for name in ('counter', 'shotLine', 'shotPoint', 'shotIndex', 'recieverLine', 'recieverPoint', 'recieverIndex'):
    arrays[name] = np.arange(traces, dtype='<i8')

def save():
    b = io.BytesIO()
    np.savez(b, **arrays)
    return b.getvalue()

data = save()

def load():
    with np.load(io.BytesIO(data)) as z:
        for k in z.files:
            z[k]

print('savez', best(save))
print('load', best(load))
