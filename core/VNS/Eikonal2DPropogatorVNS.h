#pragma once

#include "VNS/FibHeap.h"
#include "VNS/StencilWeights.h"

#include <cstdint>
#include <vector>

namespace Velmora {

// One node of the profile solver's deformed grid. `LeftLink` is the node of the previous column
// nearest in elevation: columns have their own node elevations, so rows do not line up.
struct Vertex {
    int32_t State = 2; // 0 Known, 1 Trial, 2 Far
    float Z = 0.0f;    // the node's elevation, copied from the caller's table at the start of a shot
    double Time = 1.7976931348623157e308;
    double Slowness = 0.0;
    int32_t Column = 0;
    int32_t Row = 0;
    Vertex* LeftLink = nullptr;
    // What the heap keeps of a trial vertex: its time and where it lies.
    struct HeapKey {
        double Time = 0;
        int32_t Column = 0;
        int32_t Row = 0;
        HeapKey() = default;
        explicit HeapKey(const Vertex& v) : Time(v.Time), Column(v.Column), Row(v.Row) {}
    };
    FibHeap<Vertex>::FibNode* HeapHandle = nullptr;
};

// First-arrival times on a profile's model grid by fast marching with second-order stencils
// where the upwind data allow them. The node elevations and the output times are borrowed row
// tables [column][row]; a solver lives for one shot on its caller's thread.
class Eikonal2DPropogatorVNS {
public:
    static constexpr int32_t Known = 0;
    static constexpr int32_t Trial = 1;
    static constexpr int32_t Far = 2;

    int32_t ColumnCount = 0;
    int32_t RowCount = 0;
    int32_t GridSpacing = 0;
    int32_t IterationCount = 0;
    int32_t SecondOrderCount = 0;
    float** NodeElevations = nullptr;
    float** Times = nullptr;
    FibHeap<Vertex> Heap;
    std::vector<std::vector<Vertex>> Vertices;

    Eikonal2DPropogatorVNS() = default;
    Eikonal2DPropogatorVNS(const Eikonal2DPropogatorVNS&) = delete;
    Eikonal2DPropogatorVNS& operator=(const Eikonal2DPropogatorVNS&) = delete;

    // Runs one shot; every vertex's final time lands in `times`. A grid of fewer than 3 columns
    // or 3 rows gets 999999 in every time and nothing else happens.
    void fireShot(float** nodeElevations, float** slowness, float** times, double spacing, int columns, int rows,
                  float shotElevation);
    void Initialize(float** slowness, float shotElevation);
    void MainLoop();
    double EikonalTimeSolverVNS(const Vertex& v);

    // First-derivative weights at 0 for the abscissae 0, d1, d2: a the weight of 0, b the
    // weighted sum of t1 and t2.
    static void getWeights(double d1, double d2, double t1, double t2, double& a, double& b);

private:
    bool inside(int32_t column, int32_t row) const
    {
        return column >= 0 && column < ColumnCount && row >= 0 && row < RowCount;
    }
    void makeKnown(int32_t column, int32_t row, double time);
    // The second-order weights of the last horizontal and vertical interval pairs.
    StencilWeightCache m_horizontalWeights;
    StencilWeightCache m_verticalWeights;
    // The slanted distance to the left link and the first-order terms of the last interval
    // pair, kept like the weights: each is a function of the bits of its key.
    struct Slant {
        uint64_t g = 0, dz = 0;
        double h = 0.0;
        static Slant of(double g, double dz);
    };
    struct Ratio {
        uint64_t hL = 0, h1 = 0;
        double r = 0.0, r2 = 0.0, twoR2 = 0.0, fourR2Plus1 = 0.0, onePlusInverse = 0.0, onePlusR2 = 0.0;
        static Ratio of(double hL, double h1);
    };
    Slant m_slant = Slant::of(0.0, 0.0);
    Ratio m_ratio = Ratio::of(0.0, 0.0);
    void makeTrial(int32_t column, int32_t row);
};

} // namespace Velmora
