#!/usr/bin/env bash
# Measures the gather renderable with its matplotlib peer side by side: installs the Debian
# package python3-matplotlib for /usr/bin/python3 when it is missing (a benchmark-only peer, so
# scripts/install-deps and the test command leave it out), builds bench_GatherRender in a Release
# folder of its own and runs it.
# Usage: bench/gather_render_peer.sh [build folder, default build-bench-gather] [benchmark arguments]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-"$source_dir/build-bench-gather"}

source "$source_dir/bench/peer_package.sh"
install_peer_package gather_render_peer python3-matplotlib

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUANDOR_BUILD_TESTS=OFF
cmake --build "$build_dir" -j4 --target bench_GatherRender
shift $(( $# > 0 ? 1 : 0 ))
QT_QPA_PLATFORM=offscreen "$build_dir/bench/bench_GatherRender" "$@"
