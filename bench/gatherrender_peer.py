# Side-by-side peer of bench_GatherRender's colour density: matplotlib's imshow with nearest
# interpolation of the same traces x samples array (time down, one column per trace) into a PNG
# of the same pixel size, read from the raw little-endian float32 file the benchmark writes.
#   gatherrender_peer.py <array file> <traces> <samples> <width> <height> <png path>
# Prints "seconds" (figure, imshow and PNG; the best of three), "draw_seconds" (figure, imshow
# and canvas draw alone), "width" and "height" of the PNG; or "missing 1" when python3-matplotlib
# is not installed for this interpreter.
import sys

try:
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
except ImportError:
    print('missing 1')
    sys.exit(0)
import numpy as np

from peer_timing import best

path, traces, samples, width, height, png = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
    int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
data = np.fromfile(path, dtype='<f4').reshape(traces, samples).T
dpi = 100


def figure():
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    # 256 colours over -1 .. 1, as the benchmark's locked colour scale.
    ax.imshow(data, interpolation='nearest', aspect='auto', cmap=plt.get_cmap('jet', 256), vmin=-1, vmax=1)
    return fig


def to_png():
    fig = figure()
    fig.savefig(png, dpi=dpi)
    plt.close(fig)


def draw():
    fig = figure()
    fig.canvas.draw()
    plt.close(fig)


print('seconds', best(to_png))
print('draw_seconds', best(draw))
h, w = plt.imread(png).shape[:2]
print('width', w)
print('height', h)
