#pragma once

#include "VNS/FibHeap.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velmora {

// One node of the plain two-dimensional fast-marching grid: its own time and the frozen
// neighbour that time came from, so that a receiver can follow the ray path back.
struct Vert2D {
    int32_t State = 2; // 0 Known, 1 Trial, 2 Far
    double Time = 1.7976931348623157e308;
    double Slowness = 1.0;
    int32_t i = 0;
    int32_t k = 0;
    bool Marked = false;
    // What the heap keeps of a trial vertex: its time and where it lies.
    struct HeapKey {
        double Time = 0;
        int32_t i = 0;
        int32_t k = 0;
        HeapKey() = default;
        explicit HeapKey(const Vert2D& v) : Time(v.Time), i(v.i), k(v.k) {}
    };
    FibHeap<Vert2D>::FibNode* HeapHandle = nullptr;
    Vert2D* Parent = nullptr;
};

// First-arrival times by first-order fast marching on a regular vertical grid: nx columns at
// spacing h, nz nodes each (node 0 on top), the source in column 0 and the receiver in the last
// column. Times stay in the grid; `setReceiver` leaves the receiver time and the ray path in
// the members. Runs on its caller's thread.
class Eikonal2DPropagator {
public:
    static constexpr int32_t Known = 0;
    static constexpr int32_t Trial = 1;
    static constexpr int32_t Far = 2;

    Eikonal2DPropagator() = default;
    Eikonal2DPropagator(const Eikonal2DPropagator&) = delete;
    Eikonal2DPropagator& operator=(const Eikonal2DPropagator&) = delete;

    // Sizes the grid and resets every vertex to slowness 0.1, far, no time, no parent. A grid of
    // fewer than 2 columns or 2 nodes is refused with a report and leaves an empty solver.
    void Initialize(int32_t nx, int32_t nz);

    // Seeds the front around the source in column 0 and runs it to its end.
    void fireShot(double sourceElevation, double top, double spacing);

    // A stand-alone front from the corner node (0, 0).
    void MainLoop();

    // A vertex's new time from its frozen neighbours; also sets its parent.
    double EikonalTimeSolver(const Vert2D& v);

    // Receiver time in the last column and the ray path back to the source.
    void setReceiver(double receiverElevation);

    // States of the first 30 x 30 nodes, one line per column.
    void FreezePrint();

    int32_t m_nx = 0;
    int32_t m_nz = 0;
    double m_spacing = 50.0;
    double m_top = 0.0;
    double m_bottom = 0.0;
    double m_sourceElevation = 0.0;
    int32_t m_counter = 0;
    FibHeap<Vert2D> m_heap;
    std::vector<std::vector<Vert2D>> m_grid;
    double m_receiverElevation = 0.0;
    double m_timeOffset = 0.0;
    double m_bestTime = 0.0;
    double m_receiverTime = 0.0;
    std::vector<std::pair<int32_t, int32_t>> m_path;

private:
    void runFront();
    bool usable() const;
    double frontTime(Vert2D& v);
    // The time from the four neighbour times (i - 1, i + 1, k - 1, k + 1) and l = h · slowness.
    static double localTime(const double (&times)[4], double l);
};

} // namespace Velmora
