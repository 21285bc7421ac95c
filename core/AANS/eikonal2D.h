#pragma once

#include "VNS/FibHeap.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velmora::eikonal2D {

// A compact fast-marching solver of the eikonal equation on one fixed grid of 101 × 101 unit
// cells with a built-in model: unit slowness, a slow disk of radius 6 around (12, 12) and the
// source in the corner (0, 0). Initialize builds the model, MainLoop computes every vertex's
// first-arrival time, FreezePrint shows the vertex states of the 30 × 30 corner. Initialize
// resets neither the narrow band nor the counter.

// One grid vertex: state 0 frozen (time final), 1 in the narrow band, 2 far.
struct Vertex {
    int32_t state = 2;
    double Time = 0;
    double slowness = 1;
    int32_t i = 0;
    int32_t j = 0;
    bool marker = false;
    // What the narrow band keeps of a vertex: its time (the key) and its place.
    struct HeapKey {
        double Time = 0;
        int32_t i = 0;
        int32_t j = 0;
        HeapKey() = default;
        explicit HeapKey(const Vertex& v) : Time(v.Time), i(v.i), j(v.j) {}
    };
    FibHeap<Vertex>::FibNode* HeapHandle = nullptr;
    Vertex* parent = nullptr;
};

extern std::vector<std::vector<Vertex>> vectorsByCoordinate;
extern FibHeap<Vertex> NarrowBand;
extern int32_t counter;
extern const std::pair<int32_t, int32_t> directions[4];

void Initialize();
void MainLoop();
// The updated time of a vertex from its frozen neighbours; records its parent.
double EikonalTimeSolver(Vertex& vertex);
void FreezePrint();

} // namespace Velmora::eikonal2D
