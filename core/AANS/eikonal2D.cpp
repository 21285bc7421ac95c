/*
 * Spreads arrival times outward from the grid corner by freezing, at each step, the open vertex
 * with the smallest time. Initialize has to run before MainLoop, because it sizes the shared grid
 * and puts the first two vertices into the shared heap. MainLoop takes a vertex out, freezes it
 * and has EikonalTimeSolver recompute its open neighbours, which then enter the heap or move up in
 * it. Heap entries lead back to the grid by i and j.
 */
#include "AANS/eikonal2D.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Velmora::eikonal2D {

namespace {

constexpr int32_t kSize = 101;

bool inside(int32_t i, int32_t j)
{
    return i >= 0 && i < kSize && j >= 0 && j < kSize;
}

} // namespace

std::vector<std::vector<Vertex>> vectorsByCoordinate;
FibHeap<Vertex> NarrowBand;
int32_t counter = 0;
const std::pair<int32_t, int32_t> directions[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

void Initialize()
{
    std::printf("Initializing...\n");
    vectorsByCoordinate.resize(kSize);
    for (int32_t i = 0; i < kSize; ++i) {
        vectorsByCoordinate[i].resize(kSize);
        for (int32_t j = 0; j < kSize; ++j) {
            Vertex& v = vectorsByCoordinate[i][j];
            v.state = 2;
            v.Time = DBL_MAX;
            v.slowness = 1.0;
            v.i = i;
            v.j = j;
            v.marker = false;
            v.HeapHandle = nullptr;
            v.parent = nullptr;
        }
    }
    Vertex& source = vectorsByCoordinate[0][0];
    source.state = 0;
    source.Time = 0;
    source.slowness = 1.0;
    // The two first neighbours start in the band with set times; their grid state stays far.
    vectorsByCoordinate[0][1].Time = 1.2;
    NarrowBand.insert(vectorsByCoordinate[0][1]);
    vectorsByCoordinate[1][0].Time = 1.3;
    // Both start times lie below 2.2, the least the solver can give beside them (1.2 + 1), so
    // these two leave the heap first and their far state causes no second insert.
    NarrowBand.insert(vectorsByCoordinate[1][0]);
    // The strict test leaves the rim out: (6, 12) gives 36 and keeps slowness 1, while (7, 12)
    // gives 25 and becomes slow.
    for (int32_t i = 6; i <= 17; ++i)
        for (int32_t j = 6; j <= 17; ++j)
            if ((i - 12) * (i - 12) + (j - 12) * (j - 12) < 36)
                vectorsByCoordinate[i][j].slowness = 5000.2;
    std::printf("finished init\n");
    std::fflush(stdout);
}

// Needs at least one frozen neighbour, which MainLoop ensures by freezing a vertex before asking
// for its neighbours.
double EikonalTimeSolver(Vertex& vertex)
{
    double slot[4] = {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX};
    Vertex* parent = nullptr;
    double best = DBL_MAX;
    for (int d = 0; d < 4; ++d) {
        const int32_t a = vertex.i + directions[d].first;
        const int32_t b = vertex.j + directions[d].second;
        if (!inside(a, b))
            continue;
        Vertex& n = vectorsByCoordinate[a][b];
        if (n.state == 0)
            slot[d] = n.Time;
        if (!parent || slot[d] < best) {
            parent = &n;
            best = slot[d];
        }
    }
    vertex.parent = parent;
    const double h = std::min(slot[0], slot[1]);
    const double l = std::min(slot[2], slot[3]);
    const double s = vertex.slowness;
    // An axis without a frozen neighbour holds DBL_MAX, so the difference is huge and the wave
    // arrives along the other axis alone.
    if (s < std::fabs(h - l))
        return std::min(h, l) + s;
    // Here |h - l| <= s, so the root's argument, equal to 2s² - (h - l)², stays positive. With h =
    // 1.2, l = 1.3 and s = 1 the time is about 1.96.
    return (h + l + std::sqrt((h + l) * (h + l) - 2 * (h * h + l * l - s * s))) / 2;
}

void MainLoop()
{
    std::printf("Running main loop...\n");
    std::fflush(stdout);
    while (NarrowBand.Count != 0) {
        const auto key = NarrowBand.extractMin();
        ++counter;
        Vertex& v = vectorsByCoordinate[key.i][key.j];
        v.state = 0;
        v.HeapHandle = nullptr;
        for (const auto& [di, dj] : directions) {
            const int32_t a = key.i + di;
            const int32_t b = key.j + dj;
            if (!inside(a, b))
                continue;
            Vertex& n = vectorsByCoordinate[a][b];
            if (n.state == 0)
                continue;
            const double t = EikonalTimeSolver(n);
            if (n.state == 2) {
                n.Time = t;
                n.state = 1;
                NarrowBand.insert(n);
            } else if (t < n.Time) {
                n.Time = t;
                NarrowBand.decreaseKey(n.HeapHandle, n);
            }
        }
    }
    std::printf("Main loop finished, counter is: %d\n", counter);
    std::fflush(stdout);
}

void FreezePrint()
{
    for (int32_t i = 0; i < 30; ++i)
        for (int32_t j = 0; j < 30; ++j) {
            // Before Initialize the grid is empty; the size tests then print 2 instead of indexing
            // it.
            const int32_t state = i < static_cast<int32_t>(vectorsByCoordinate.size()) &&
                                          j < static_cast<int32_t>(vectorsByCoordinate[i].size())
                                      ? vectorsByCoordinate[i][j].state
                                      : 2;
            std::printf(j == 29 ? "%d--\n" : "%d--", state);
        }
    std::fflush(stdout);
}

} // namespace Velmora::eikonal2D
