// The fast-marching solvers side by side with scikit-fmm (python3-scikit-fmm), in one run: the
// plain and the profile solver on 1000 × 1000 nodes, the 3-D solver on 200 × 200 × 200 nodes,
// spacing 10 and flat columns, each in a constant medium (slowness 1) and in two layers
// (slowness 1 above H = (n / 4 + 0.5) · 10, 1/3 below). The peer gets the same speed grid through
// an .npz archive and is started once per grid and medium by /usr/bin/python3 with an argument
// list. Per case: best of three seconds, nodes per second, time ratio to both scikit-fmm orders,
// worst and mean relative error against the analytic times (nodes beyond 50 spacings in 2-D and
// 10 in 3-D, the upper layer only for two layers) for the solver and both orders, and the peak
// resident memory of the run. BM_HeapOperations times one random sequence of inserts,
// decrease-keys and extract-mins on FibHeap and on std::priority_queue with lazy deletion.

#include "Shared/Base/numpy.h"
#include "VNS/Eikonal2DPropagator.h"
#include "VNS/Eikonal2DPropogatorVNS.h"
#include "VNS/Eikonal3DPropogatorVNS.h"
#include "VNS/FibHeap.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using QuandorBench::bestOfThree;
using QuandorBench::secondsSince;

namespace {

// Grid spacing for the solvers, the media and the scoring. The peer gets it separately as the text
// "10" in runPeer, so both must change together.
constexpr double kSpacing = 10.0;
constexpr int kSize2D = 1000;
constexpr int kSize3D = 200;

// ---- media and analytic times ------------------------------------------------------------------

struct Medium {
    bool layered;
    // Depth of the interface, positive downwards; the constant medium carries it too but does not
    // use it.
    double H;
    // A depth equal to H already counts as the lower layer, here and in scored(), so the two agree
    // on where the upper layer ends.
    double slowness(double depth) const { return layered && depth >= H ? 1.0 / 3.0 : 1.0; }
    bool scored(double depth) const { return !layered || depth < H; }
    double exact(double x, double depth) const
    {
        // The direct ray at slowness 1: the time equals the distance from a source at the origin.
        double t = std::hypot(x, depth);
        if (layered) {
            const double s1 = 1.0, s2 = 1.0 / 3.0;
            const double root = std::sqrt(s1 * s1 - s2 * s2);
            // The refracted ray along the interface exists only from this critical distance on.
            // Without the test the formula would undercut the true time near the source: with H =
            // 2505, x = 0 and depth 2500 it gives about 2366 against a direct time of 2500. Past
            // it the earlier arrival wins: at depth 0 and x = 9990 the refracted ray takes 3330 +
            // 4723 = 8053, less than the direct 9990.
            if (x >= (2 * H - depth) * s2 / root)
                t = std::min(t, x * s2 + (2 * H - depth) * root);
        }
        return t;
    }
};

Medium medium(bool layered, int n)
{
    // The integer division picks a node row and the added half puts the interface midway between
    // two rows, so rounding cannot move a node across it. For n = 1000, H is 2505, between the
    // nodes at 2500 and 2510; for n = 200 it is 505.
    return {layered, (n / 4 + 0.5) * kSpacing};
}

// Relative errors as fractions; report() turns them into percent.
struct Errors2 {
    double worst = 0;
    double mean = 0;
};

// Scores times over the nodes beyond `beyond` spacings: time(n) with node n's horizontal
// distance x and depth z given by place(n, x, z).
Errors2 score(size_t count, const std::function<double(size_t)>& time,
              const std::function<void(size_t, double&, double&)>& place, const Medium& m, double beyond)
{
    Errors2 e;
    double sum = 0;
    size_t used = 0;
    for (size_t n = 0; n < count; ++n) {
        double x = 0, z = 0;
        place(n, x, z);
        // Leaves out the zone round the source, where the exact time falls to 0 and the division
        // below would fail, and the nodes exact() has no formula for. With beyond = 50 the radius
        // is 500, and a node exactly on it is skipped too.
        if (std::hypot(x, z) <= beyond * kSpacing || !m.scored(z))
            continue;
        const double want = m.exact(x, z);
        const double err = std::fabs(time(n) - want) / want;
        // A time that is infinite or NaN counts as 1e30, so it shows up in both figures. A bare
        // NaN would vanish here, since std::max keeps its first argument when the comparison is
        // false.
        e.worst = std::max(e.worst, std::isfinite(err) ? err : 1e30);
        sum += std::isfinite(err) ? err : 1e30;
        ++used;
    }
    e.mean = used ? sum / static_cast<double>(used) : 0;
    return e;
}

// ---- the peer ----------------------------------------------------------------------------------

struct PeerResult {
    // Set only after both timings and both time grids have been read; report() looks at no other
    // field while it is false.
    bool ran = false;
    // Index 0 holds the first-order run, index 1 the second-order run, here and in times.
    double seconds[2] = {0, 0};
    std::vector<double> times[2];
};

// Runs the peer on the speed grid (C order, `shape`) with the source at `source`.
PeerResult runPeer(const std::string& key, const std::vector<double>& speed, const std::vector<size_t>& shape,
                   const std::vector<int>& source)
{
    PeerResult r;
    const std::string npz = QuandorBench::folder().file(key + ".npz");
    const std::string prefix = QuandorBench::folder().file(key);
    if (!numpy::npz_save(npz, "speed", speed.data(), shape, "w")) {
        std::fprintf(stderr, "FastMarching: cannot write %s; no comparison\n", npz.c_str());
        return r;
    }
    const std::string script = QuandorBench::peerScript("fast_marching_peer.py");
    // The argument order is archive, output prefix, spacing, then one source index per axis.
    std::vector<std::string> args = {"/usr/bin/python3", script, npz, prefix, "10"};
    for (int s : source)
        args.push_back(std::to_string(s));
    std::string out;
    if (!QuandorBench::runForOutput(args, "FastMarching", out))
        return r;
    std::istringstream lines(out);
    int order = 0;
    double seconds = 0;
    // Expects pairs of order and seconds and stops at the first text that does not parse. An order
    // that never appears keeps its 0, which the test below takes as a failed run.
    while (lines >> order >> seconds)
        if (order == 1 || order == 2)
            r.seconds[order - 1] = seconds;
    if (r.seconds[0] <= 0 || r.seconds[1] <= 0) {
        std::fprintf(stderr, "FastMarching: the peer gave no timings (scikit-fmm missing?); no comparison\n");
        return r;
    }
    for (int o = 0; o < 2; ++o) {
        const std::string file = prefix + "_order" + std::to_string(o + 1) + ".bin";
        std::ifstream in(file, std::ios::binary);
        // Sized from the speed grid, so a time and a speed with the same index belong to the same
        // node. The file is read as raw doubles with no header.
        r.times[o].resize(speed.size());
        in.read(reinterpret_cast<char*>(r.times[o].data()), static_cast<std::streamsize>(speed.size() * sizeof(double)));
        in.close();
        std::filesystem::remove(file);
        // The stream state survives close(), so this one test catches a missing file as well as a
        // short one, and the file is already deleted by then.
        if (!in) {
            std::fprintf(stderr, "FastMarching: the peer's times are short; no comparison\n");
            return r;
        }
    }
    std::filesystem::remove(npz);
    r.ran = true;
    return r;
}

// Runs make() only for a key not seen before, which lets the plain and the profile benchmark share
// one peer run per medium. A failed run is stored as well and not tried again. The returned
// reference stays valid while later cases add entries, because std::map does not move its
// elements.
const PeerResult& peer(const std::string& key, const std::function<PeerResult()>& make)
{
    static std::map<std::string, PeerResult> results;
    auto it = results.find(key);
    if (it == results.end())
        it = results.emplace(key, make()).first;
    return it->second;
}

// ---- reporting ----------------------------------------------------------------------------------

// The figures of one case: the solver's times time(n) and both of the peer's orders scored alike
// (score's place, medium and distance).
void report(benchmark::State& state, double best, size_t nodes, const std::function<double(size_t)>& time,
            const std::function<void(size_t, double&, double&)>& place, const Medium& m, double beyond,
            const PeerResult& p, double peak)
{
    const Errors2 own = score(nodes, time, place, m, beyond);
    state.counters["s"] = best;
    state.counters["nodes_per_s"] = static_cast<double>(nodes) / best;
    state.counters["own_worst_%"] = 100 * own.worst;
    state.counters["own_mean_%"] = 100 * own.mean;
    state.counters["peak_MB"] = peak;
    // Without a peer run the solver's own figures still stand, and the peer's counters are simply
    // absent.
    if (!p.ran)
        return;
    for (int o = 0; o < 2; ++o) {
        const std::vector<double>& t = p.times[o];
        // The peer's grid has the same node order as the solver's time(n), so place and the exact
        // times serve both.
        const Errors2 e = score(t.size(), [&](size_t n) { return t[n]; }, place, m, beyond);
        const std::string tag = "fmm" + std::to_string(o + 1);
        state.counters[tag + "_s"] = p.seconds[o];
        state.counters["ratio_" + tag] = best / p.seconds[o];
        state.counters[tag + "_worst_%"] = 100 * e.worst;
        state.counters[tag + "_mean_%"] = 100 * e.mean;
    }
}

// ---- 2-D grids ----------------------------------------------------------------------------------

const PeerResult& peer2D(bool layered)
{
    // The key names both the cache entry and the peer's files, so each grid and medium needs its
    // own.
    const std::string key = layered ? "2d_layers" : "2d_constant";
    return peer(key, [&] {
        const Medium m = medium(layered, kSize2D);
        std::vector<double> speed(static_cast<size_t>(kSize2D) * kSize2D);
        // Depth runs fastest: node (i, k) sits at i · 1000 + k, the layout place2D() takes apart.
        // The peer wants speed, so slowness 1/3 becomes 3.
        for (int i = 0; i < kSize2D; ++i)
            for (int k = 0; k < kSize2D; ++k)
                speed[static_cast<size_t>(i) * kSize2D + static_cast<size_t>(k)] = 1.0 / m.slowness(k * kSpacing);
        return runPeer(key, speed, {kSize2D, kSize2D}, {0, 0});
    });
}

// The inverse of the index used for the speed grid: n = 2003 is column 2, row 3, so x = 20 and z =
// 30.
void place2D(size_t n, double& x, double& z)
{
    x = static_cast<double>(n / kSize2D) * kSpacing;
    z = static_cast<double>(n % kSize2D) * kSpacing;
}

void BM_Plain2D(benchmark::State& state)
{
    const bool layered = state.range(0) != 0;
    const Medium m = medium(layered, kSize2D);
    const PeerResult& p = peer2D(layered);
    // Declared outside the loop because the scoring reads m_grid of the last run after the loop
    // has ended.
    auto solver = std::make_unique<Eikonal2DPropagator>();
    double best = 0;
    double peak = 0;
    for (auto _ : state) {
        QuandorBench::resetResidentPeak();
        best = bestOfThree(state, [&] {
            solver = std::make_unique<Eikonal2DPropagator>();
            auto start = std::chrono::steady_clock::now();
            solver->Initialize(kSize2D, kSize2D);
            double elapsed = secondsSince(start);
            // The slowness can be filled in only once Initialize() has set the grid up, yet
            // filling it is not the solver's work. The clock is therefore stopped here, and the
            // two stretches around the fill are added up.
            for (int i = 0; i < kSize2D; ++i)
                for (int k = 0; k < kSize2D; ++k)
                    solver->m_grid[i][k].Slowness = m.slowness(k * kSpacing);
            start = std::chrono::steady_clock::now();
            solver->fireShot(0.0, 0.0, kSpacing);
            return elapsed + secondsSince(start);
        });
        peak = QuandorBench::statusMegabytes("VmHWM");
    }
    const auto time = [&](size_t n) { return solver->m_grid[n / kSize2D][n % kSize2D].Time; };
    report(state, best, static_cast<size_t>(kSize2D) * kSize2D, time, place2D, m, 50, p, peak);
}

void BM_Profile2D(benchmark::State& state)
{
    const bool layered = state.range(0) != 0;
    const Medium m = medium(layered, kSize2D);
    const PeerResult& p = peer2D(layered);
    // The solver takes arrays of column pointers. These vectors own the columns and must not be
    // resized while zr, sr and tr point into them.
    std::vector<std::vector<float>> z(kSize2D, std::vector<float>(kSize2D));
    auto s = z;
    auto t = z;
    std::vector<float*> zr, sr, tr;
    for (int c = 0; c < kSize2D; ++c) {
        for (int r = 0; r < kSize2D; ++r) {
            // Elevation, so it falls with depth: row 3 lies at -30, where the medium is asked for
            // depth 30.
            z[c][r] = static_cast<float>(-r * kSpacing);
            s[c][r] = static_cast<float>(m.slowness(r * kSpacing));
        }
        zr.push_back(z[c].data());
        sr.push_back(s[c].data());
        tr.push_back(t[c].data());
    }
    double best = 0;
    double peak = 0;
    for (auto _ : state) {
        QuandorBench::resetResidentPeak();
        best = bestOfThree(state, [&] {
            // Each run gets a new solver, built before the clock starts. All of them write into
            // the same t, so the scoring sees the last run.
            Eikonal2DPropogatorVNS solver;
            const auto start = std::chrono::steady_clock::now();
            solver.fireShot(zr.data(), sr.data(), tr.data(), kSpacing, kSize2D, kSize2D, 0.0f);
            return secondsSince(start);
        });
        peak = QuandorBench::statusMegabytes("VmHWM");
    }
    const auto time = [&](size_t n) { return static_cast<double>(t[n / kSize2D][n % kSize2D]); };
    report(state, best, static_cast<size_t>(kSize2D) * kSize2D, time, place2D, m, 50, p, peak);
}

// ---- 3-D block ----------------------------------------------------------------------------------

void BM_ThreeD(benchmark::State& state)
{
    const bool layered = state.range(0) != 0;
    const int n = kSize3D;
    // The source sits at the middle of the top face, node (100, 100, 0).
    const int c = n / 2;
    const Medium m = medium(layered, n);
    const size_t total = static_cast<size_t>(n) * n * n;
    // The cast to size_t comes first, so the whole product is computed in that type. Depth is the
    // fastest axis: (1, 2, 3) gives (200 + 2) · 200 + 3 = 40403.
    const auto index = [&](int i, int j, int k) { return (static_cast<size_t>(i) * n + j) * n + k; };
    // Undoes index() and reduces the node to its horizontal distance from the source, which is
    // enough because the medium changes with depth alone. Node 40403 gives i = 1, j = 2, k = 3,
    // hence x = hypot(99, 98) · 10, about 1393, and z = 30.
    const auto place = [&](size_t at, double& x, double& z) {
        const auto i = static_cast<int>(at / (static_cast<size_t>(n) * n));
        const auto j = static_cast<int>((at / n) % n);
        x = std::hypot(i - c, j - c) * kSpacing;
        z = static_cast<double>(at % n) * kSpacing;
    };
    const std::string key = layered ? "3d_layers" : "3d_constant";
    const PeerResult& p = peer(key, [&] {
        std::vector<double> speed(total);
        for (size_t at = 0; at < total; ++at)
            speed[at] = 1.0 / m.slowness(static_cast<double>(at % n) * kSpacing);
        return runPeer(key, speed, {static_cast<size_t>(n), static_cast<size_t>(n), static_cast<size_t>(n)}, {c, c, 0});
    });

    std::vector<float> z(total), s(total), t(total);
    // Three levels per quantity: the flat values, one pointer per (i, j) column, and one pointer
    // per i into the column pointers. The solver receives the last level.
    std::vector<float*> zc, sc, tc;
    std::vector<float**> zp, sp, tp;
    // A plain bool array, because std::vector<bool> packs its bits and cannot hand out a bool*.
    std::unique_ptr<bool[]> maskData(new bool[static_cast<size_t>(n) * n]);
    std::vector<bool*> mask;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                z[index(i, j, k)] = static_cast<float>(-kSpacing * k);
                s[index(i, j, k)] = static_cast<float>(m.slowness(kSpacing * k));
            }
            zc.push_back(&z[index(i, j, 0)]);
            sc.push_back(&s[index(i, j, 0)]);
            tc.push_back(&t[index(i, j, 0)]);
            maskData[static_cast<size_t>(i) * n + j] = true;
        }
    // Needs its own loop after the column pointers are complete: push_back may move zc, sc and tc
    // while they grow, which would leave pointers taken earlier dangling.
    for (int i = 0; i < n; ++i) {
        zp.push_back(&zc[static_cast<size_t>(i) * n]);
        sp.push_back(&sc[static_cast<size_t>(i) * n]);
        tp.push_back(&tc[static_cast<size_t>(i) * n]);
        mask.push_back(&maskData[static_cast<size_t>(i) * n]);
    }
    double best = 0;
    double peak = 0;
    for (auto _ : state) {
        QuandorBench::resetResidentPeak();
        best = bestOfThree(state, [&] {
            auto solver = std::make_unique<Eikonal3DPropogatorVNS>();
            const auto start = std::chrono::steady_clock::now();
            solver->fireShot(zp.data(), sp.data(), tp.data(), mask.data(), kSpacing, n, n, n, static_cast<float>(c),
                             static_cast<float>(c), 0.0f, 0, n - 1, 0, n - 1);
            return secondsSince(start);
        });
        peak = QuandorBench::statusMegabytes("VmHWM");
    }
    report(state, best, total, [&](size_t at) { return static_cast<double>(t[at]); }, place, m, 10, p, peak);
}

// ---- heap ---------------------------------------------------------------------------------------

struct HeapItem {
    double Time = 0;
    int32_t id = 0;
    // Filled in by FibHeap::insert() and read back by the benchmark, which needs it to name the
    // node in decreaseKey().
    FibHeap<HeapItem>::FibNode* HeapHandle = nullptr;
};

// The id is the item's insertion number, counted from 0, so both heaps can use it as a vector
// index. An extract-min carries neither id nor key, and both are 0.
struct HeapOp {
    int kind; // 0 insert, 1 decrease-key, 2 extract-min
    int32_t id;
    double key;
};

// A fixed sequence as a front makes it: many inserts, decrease-keys on live items, extract-mins.
const std::vector<HeapOp>& heapSequence()
{
    // Built on the first call and reused, so both heaps replay the same operations and making them
    // is never timed.
    static std::vector<HeapOp> ops;
    if (!ops.empty())
        return ops;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> key;
    std::vector<bool> live;
    std::priority_queue<std::pair<double, int32_t>, std::vector<std::pair<double, int32_t>>, std::greater<>> order;
    int32_t liveCount = 0;
    // The key extracted last. New and lowered keys are drawn from here upwards, so extracted keys
    // never go down, as with a moving front.
    double now = 0;
    for (int step = 0; step < 3000000; ++step) {
        const double u = unit(rng);
        // Four draws in ten insert, and an empty queue forces an insert, so the two branches below
        // can rely on at least one live item.
        if (u < 0.4 || liveCount == 0) {
            const auto id = static_cast<int32_t>(key.size());
            key.push_back(now + 100 * unit(rng));
            live.push_back(true);
            ++liveCount;
            order.emplace(key.back(), id);
            ops.push_back({0, id, key.back()});
        } else if (u < 0.6) {
            const auto id = static_cast<int32_t>(std::uniform_int_distribution<size_t>(0, key.size() - 1)(rng));
            // A draw that hits an item already extracted adds no operation, so the sequence is
            // shorter than the number of steps.
            if (!live[static_cast<size_t>(id)])
                continue;
            // Lands between now and the old key, so it never raises the key: now = 50, key 90 and
            // a draw of 0.25 give 60.
            const double k = now + (key[static_cast<size_t>(id)] - now) * unit(rng);
            key[static_cast<size_t>(id)] = k;
            order.emplace(k, id);
            ops.push_back({1, id, k});
        } else {
            // Lowering a key pushes a second entry and leaves the old one behind. An entry counts
            // only if its item is live and its key is the current one; the others are dropped
            // here. The loop ends because each live item has such an entry.
            while (!live[static_cast<size_t>(order.top().second)] || order.top().first != key[static_cast<size_t>(order.top().second)])
                order.pop();
            now = order.top().first;
            live[static_cast<size_t>(order.top().second)] = false;
            order.pop();
            --liveCount;
            ops.push_back({2, 0, 0});
        }
    }
    return ops;
}

void BM_HeapOperations(benchmark::State& state)
{
    // Fetched before the loop, so the first call's generation work stays outside the clock.
    const auto& ops = heapSequence();
    const bool fib = state.range(0) == 0;
    double checksum = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Sum of the extracted keys, started afresh in each iteration. Both variants add in the
        // same order, so equal counters mean that they extracted the same keys.
        checksum = 0;
        if (fib) {
            // Local to this branch, so building and destroying the heap falls inside the measured
            // time, as it does for the queue below.
            FibHeap<HeapItem> heap;
            std::vector<FibHeap<HeapItem>::FibNode*> handles;
            for (const auto& op : ops) {
                if (op.kind == 0) {
                    HeapItem item{op.key, op.id};
                    heap.insert(item);
                    // insert() has written the node into the local item by now. Items are inserted
                    // in id order, so the handle lands at index op.id.
                    handles.push_back(item.HeapHandle);
                } else if (op.kind == 1) {
                    heap.decreaseKey(handles[static_cast<size_t>(op.id)], HeapItem{op.key, op.id});
                } else {
                    checksum += heap.extractMin().Time;
                }
            }
        } else {
            std::vector<double> key;
            std::vector<bool> live;
            std::priority_queue<std::pair<double, int32_t>, std::vector<std::pair<double, int32_t>>, std::greater<>> q;
            for (const auto& op : ops) {
                if (op.kind == 0) {
                    key.push_back(op.key);
                    live.push_back(true);
                    q.emplace(op.key, op.id);
                } else if (op.kind == 1) {
                    key[static_cast<size_t>(op.id)] = op.key;
                    q.emplace(op.key, op.id);
                } else {
                    // The same test for outdated entries as in heapSequence(); its cost is part of
                    // what lazy deletion pays and is timed.
                    while (!live[static_cast<size_t>(q.top().second)] || q.top().first != key[static_cast<size_t>(q.top().second)])
                        q.pop();
                    checksum += q.top().first;
                    live[static_cast<size_t>(q.top().second)] = false;
                    q.pop();
                }
            }
        }
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(checksum);
    }
    // The operations of one iteration, which the library multiplies by the iteration count and
    // divides by the time.
    state.counters["ops_per_s"] = benchmark::Counter(static_cast<double>(ops.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["checksum"] = checksum;
}

} // namespace

// One iteration is enough, since bestOfThree() does the repeating inside it.
BENCHMARK(BM_Plain2D)->ArgName("layers")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Profile2D)->ArgName("layers")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ThreeD)->ArgName("layers")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_HeapOperations)->ArgName("priority_queue")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
