# What the peer scripts share: the best of a few timed runs.
import time


def best(f, n=3):
    """The least seconds of n calls of f."""
    t = []
    for _ in range(n):
        s = time.perf_counter()
        f()
        t.append(time.perf_counter() - s)
    return min(t)
