#!/usr/bin/env bash
# Measures plot painting against QCustomPlot side by side: installs libqcustomplot-dev when it is
# missing (a benchmark-only peer that also brings Qt 6 development files, so scripts/install-deps
# leaves it out), builds a plot benchmark in a Release folder of its own and runs it.
# Usage: bench/plot_paint_peer.sh [build folder, default build-bench-plot] [benchmark arguments]
# PLOT_BENCH names the program: PlotPaint (default), PlotRenderables, GravityPaint or ImagePaint.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-bench-plot"}

source "$source_dir/bench/peer_package.sh"
install_peer_package plot_paint_peer libqcustomplot-dev

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUANDOR_BUILD_TESTS=OFF
bench=bench_${PLOT_BENCH:-PlotPaint}
case "$bench" in
  bench_PlotPaint | bench_PlotRenderables | bench_GravityPaint | bench_ImagePaint) ;;
  *) echo "plot_paint_peer: unknown PLOT_BENCH ${PLOT_BENCH}" >&2; exit 1 ;;
esac
cmake --build "$build_dir" -j5 --target "$bench"
shift $(( $# > 0 ? 1 : 0 ))
QT_QPA_PLATFORM=offscreen "$build_dir/bench/$bench" "$@"
