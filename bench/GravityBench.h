#pragma once

// What the gravity forward benchmarks share: the folder that bench/gravity_forward_peer.py sums
// over (per-node density, prism centre and height, acquisition elevation, the central 50 × 50
// nodes) and the side-by-side figures of its run.

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Tools_System.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace QuandorBench {

template <typename T>
void writeRaw(const std::string& path, const std::vector<T>& values)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
}

// Times run on the given thread count (as the computation sees it) for every iteration and sets
// terms_per_s, and E and E_cpu against the one-thread run of the same radius (kept in oneThread:
// radius -> T(1), CPU(1)); after is called once per iteration, untimed. Returns the median wall
// time.
template <class Run, class After>
double gravityScaling(benchmark::State& state, std::map<int64_t, OneThreadReference>& oneThread, int radius,
                      int threads, double terms, Run run, After after)
{
    const double load = load1();
    Velmora::Tools_System::override_maxThreads(threads);
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        QuietStdout quiet;
        const CallTimes times = timedCall(run);
        wall.push_back(times.wall);
        cpu.push_back(times.cpu);
        state.SetIterationTime(times.wall);
        after();
    }
    Velmora::Tools_System::override_reset();
    const double t = median(wall);
    state.counters["terms_per_s"] = terms / t;
    scalingFigures(state, oneThread[radius], threads, t, median(cpu));
    state.counters["load1"] = load;
    return t;
}

// The library's side of the peer comparison: the best of three quiet runs on one thread each
// iteration, that best so far as the iteration time; gives the best.
template <class Run>
double gravityPeerSeconds(benchmark::State& state, Run run)
{
    Velmora::Tools_System::override_maxThreads(1);
    double best = 1e300;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            QuietStdout quiet;
            best = std::min(best, secondsOf(run));
        }
        state.SetIterationTime(best);
    }
    Velmora::Tools_System::override_reset();
    return best;
}

// Writes the peer's folder and leaves only the central 50 × 50 nodes valid in the mask.
inline void writeGravityPeerFolder(const std::string& folder, double size, const Velmora::Array_Float_3D& density,
                                   const Velmora::Array_Float_3D& centre, const Velmora::Array_Float_3D& height,
                                   const Velmora::Array_Double_2D& acquisition, Velmora::Array_Bool_2D& mask)
{
    const int nx = density.m_length1, ny = density.m_length2, nz = density.m_length3;
    const Velmora::Array_Float_3D* volumes[3] = {&density, &centre, &height};
    const char* files[3] = {"/density.bin", "/centre.bin", "/height.bin"};
    for (int v = 0; v < 3; ++v) {
        std::vector<float> cells;
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                for (int k = 0; k < nz; ++k)
                    cells.push_back(volumes[v]->m_data[i][j][k]);
        writeRaw(folder + files[v], cells);
    }
    std::vector<double> elevation;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            elevation.push_back(acquisition.m_data[i][j]);
    writeRaw(folder + "/acquisition.bin", elevation);
    std::ofstream(folder + "/shape.txt") << nx << " " << ny << " " << nz << " " << size << "\n";
    mask.clear(false);
    std::ofstream nodes(folder + "/nodes.txt");
    for (int i = nx / 2 - 25; i < nx / 2 + 25; ++i)
        for (int j = ny / 2 - 25; j < ny / 2 + 25; ++j) {
            mask.put(i, j, true);
            nodes << i << " " << j << "\n";
        }
}

// Sum of Tz over the peer's nodes of a result grid.
inline double gravityPeerTzSum(const Velmora::Array_Double_2D& tz)
{
    double sum = 0;
    for (int i = tz.m_length1 / 2 - 25; i < tz.m_length1 / 2 + 25; ++i)
        for (int j = tz.m_length2 / 2 - 25; j < tz.m_length2 / 2 + 25; ++j)
            sum += tz.m_data[i][j];
    return sum;
}

// Runs the peer over the folder and sets the side-by-side counters.
inline void gravityPeerCounters(benchmark::State& state, const std::string& folder, int radius, double librarySeconds,
                                double tzSum, const char* who)
{
    std::string out;
    if (runForOutput({"/usr/bin/python3", peerScript("gravity_forward_peer.py"), "sum", folder, std::to_string(radius)},
                     who, out)) {
        const auto peer = peerValues(out);
        if (peer.count("seconds") && peer.count("tz_sum")) {
            state.counters["numpy_s"] = peer.at("seconds");
            state.counters["speedup_vs_numpy"] = peer.at("seconds") / librarySeconds;
            state.counters["tz_rel_diff"] = std::fabs(peer.at("tz_sum") - tzSum) / std::fabs(tzSum);
        } else {
            state.SetLabel("peer gave no figures (python3-numpy missing?)");
        }
    }
    state.counters["library_s"] = librarySeconds;
    state.counters["load1"] = load1();
}

// Times run on one thread, the best of three quiet runs, over the peer's nodes that
// writeGravityPeerFolder left valid in the mask; then sums the Tz grid that tz gives, makes the
// mask all valid again and sets the side-by-side counters.
template <class Run, class Tz>
void gravityPeerRun(benchmark::State& state, const std::string& folder, int radius, Velmora::Array_Bool_2D& mask,
                    Run run, Tz tz, const char* who)
{
    const double best = gravityPeerSeconds(state, run);
    const double tzSum = gravityPeerTzSum(tz());
    mask.clear(true);
    gravityPeerCounters(state, folder, radius, best, tzSum, who);
}

} // namespace QuandorBench
