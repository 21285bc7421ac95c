#pragma once

#include "VNS/FibHeap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The three-dimensional solver and its vertex live outside Velmora, which keeps this `Vertex`
// apart from the profile solver's `Velmora::Vertex`.

// One node of the block as the solver's callers see it: its state, time, slowness, indices,
// elevation and the nodes of the four neighbouring columns nearest to it in elevation.
struct Vertex {
    double Time = 1.7976931348623157e308;
    double Slowness = 1.0;
    int32_t State = 2; // 0 Known, 1 Trial, 2 Far
    int32_t i = 0;
    int32_t j = 0;
    int32_t k = 0;
    int32_t NearIm = 0; // nearest node in column (i - 1, j)
    int32_t NearIp = 0; // in column (i + 1, j)
    int32_t NearJp = 0; // in column (i, j + 1)
    int32_t NearJm = 0; // in column (i, j - 1)
    float Z = 0;        // the node's elevation, copied from the caller's array at the start of a shot
};

class Eikonal3DPropogatorVNS;

// One column of a VertexBlock: its nodes top to bottom, contiguous.
struct VertexColumn {
    Vertex* first = nullptr;
    Vertex* last = nullptr;
    Vertex& operator[](size_t k) const { return first[k]; }
    Vertex* begin() const { return first; }
    Vertex* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
};

// One plane (fixed i) of a VertexBlock: its columns by j.
struct VertexPlane {
    VertexColumn* first = nullptr;
    VertexColumn* last = nullptr;
    VertexColumn& operator[](size_t j) const { return first[j]; }
    VertexColumn* begin() const { return first; }
    VertexColumn* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
};

// The vertices of a block in one allocation, k fastest, then j, then i: the nodes above and
// below a node are its neighbours in memory and the columns beside it lie at fixed strides.
// Indexed [i][j][k] and walked plane by plane, column by column, as nested vectors are.
// The solver marches on its own dense arrays; a block it owns is filled from them when it is
// first used after a shot (on the caller's thread, as the solver runs), and what a caller writes
// into it is read by EikonalTimeSolverVNS and setReceiver until the next shot.
class VertexBlock {
public:
    void assign(size_t nx, size_t ny, size_t nz)
    {
        m_vertices.assign(nx * ny * nz, Vertex{});
        m_columns.resize(nx * ny);
        m_planes.resize(nx);
        for (size_t c = 0; c < nx * ny; ++c)
            m_columns[c] = {m_vertices.data() + c * nz, m_vertices.data() + (c + 1) * nz};
        for (size_t i = 0; i < nx; ++i)
            m_planes[i] = {m_columns.data() + i * ny, m_columns.data() + (i + 1) * ny};
    }
    VertexPlane& operator[](size_t i) { return fresh().m_planes[i]; }
    const VertexPlane& operator[](size_t i) const { return fresh().m_planes[i]; }
    size_t size() const { return fresh().m_planes.size(); }
    bool empty() const { return fresh().m_planes.empty(); }
    std::vector<VertexPlane>::iterator begin() { return fresh().m_planes.begin(); }
    std::vector<VertexPlane>::iterator end() { return fresh().m_planes.end(); }
    Vertex* data() { return fresh().m_vertices.data(); }

private:
    friend class Eikonal3DPropogatorVNS;
    std::vector<Vertex> m_vertices;
    std::vector<VertexColumn> m_columns;
    std::vector<VertexPlane> m_planes;
    // The solver whose last shot is not yet copied in, or none.
    mutable Eikonal3DPropogatorVNS* m_pending = nullptr;
    VertexBlock& fresh() const;
};

inline constexpr int32_t directions3D[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// First-arrival times from one source point through a block of model columns with their own
// node elevations, by fast marching with first- and second-order stencils. The caller owns the
// elevation, slowness, time and mask arrays ([i][j][k], mask [i][j]); times land in T. Runs on
// its caller's thread.
class Eikonal3DPropogatorVNS {
public:
    static constexpr int32_t Known = 0;
    static constexpr int32_t Trial = 1;
    static constexpr int32_t Far = 2;

    Eikonal3DPropogatorVNS() = default;
    Eikonal3DPropogatorVNS(const Eikonal3DPropogatorVNS&) = delete;
    Eikonal3DPropogatorVNS& operator=(const Eikonal3DPropogatorVNS&) = delete;

    // False (T untouched, one report) for a window or source outside the grid, a spacing below
    // 1, or a marked column without its arrays.
    bool fireShot(float*** Z, float*** slowness, float*** T, bool** mask, double spacing, int nx, int ny, int nz,
                  float sx, float sy, float sz, int imin, int imax, int jmin, int jmax);
    void Initialize(float*** slowness, float sx, float sy, float sz);
    void MainLoop();
    double EikonalTimeSolverVNS(const Vertex& v);
    static void getWeights(double h1, double h2, double T1, double T2, double& w0, double& rest);
    // The walk from a node down the times towards the source; the path keeps earlier walks.
    std::vector<Vertex> setReceiver(int i, int j, int k);
    void FreezePrint() {}

    // Nearest node of a column to an elevation: the first local minimum going down.
    static int32_t nearestNode(const float* column, int32_t nz, float z);

    int32_t m_nx = 0;
    int32_t m_ny = 0;
    int32_t m_nz = 0;
    int32_t m_spacing = 0;
    int32_t m_freezeCounter = 0;
    int32_t m_imin = 0;
    int32_t m_imax = 0;
    int32_t m_jmin = 0;
    int32_t m_jmax = 0;
    float*** m_Z = nullptr;
    float*** m_T = nullptr;
    bool** m_mask = nullptr;
    // Trial vertices by flat index (i, j, k fastest).
    Velmora::IndexedFibHeap m_heap;
    VertexBlock m_grid;
    std::vector<Vertex> m_path;

private:
    friend class VertexBlock;
    // What the march reads of a node, by flat index: two to a cache line where the vertex
    // records take one line each. The nearest nodes in the order of `neighbour` (i − 1, i + 1,
    // j − 1, j + 1), below 2^30; the two top bits of the first hold the state, so that the test
    // of a neighbour's state reads the line its update reads.
    struct alignas(32) Cell {
        double Time;
        float Z;
        float Slowness;
        uint32_t Link[4];
        static constexpr uint32_t NearMask = (uint32_t{1} << 30) - 1;
        int32_t near(int n) const { return static_cast<int32_t>(Link[n] & NearMask); }
        int32_t state() const { return static_cast<int32_t>(Link[0] >> 30); }
        void setState(int32_t s) { Link[0] = (Link[0] & NearMask) | (static_cast<uint32_t>(s) << 30); }
    };
    std::vector<Cell> m_cells;
    // Per column (i, j): the columns beside it in each horizontal direction (the order of
    // `neighbour`), -1 where the step leaves the window or the mask; and its time array.
    std::vector<std::array<int32_t, 4>> m_columnLinks;
    std::vector<float*> m_timeColumns;
    // Each trial vertex's heap node (its later one for a vertex seeded twice).
    std::vector<uint32_t> m_handle;
    uint32_t m_vertexCount = 0;
    // Flat offsets of the lines fetched ahead around the next vertex.
    std::vector<int64_t> m_stencil;

    size_t columnOf(int32_t i, int32_t j) const { return static_cast<size_t>(i) * static_cast<size_t>(m_ny) + static_cast<size_t>(j); }
    // The neighbour of v by direction n in the block of records, null when the step leaves the
    // window or the mask.
    Vertex* neighbour(const Vertex& v, int n);
    double distance(int32_t i, int32_t j, float z, float sx, float sy, float sz) const;
    void seed(int32_t i, int32_t j, int32_t k, float sx, float sy, float sz);
    // The records of the last shot's window, from the dense arrays.
    void fillRecords();
    template <class View>
    static double solve(const View& view, const typename View::Ref& v, int32_t nz, float d);
    struct RecordView;
    struct CellView;
};

inline VertexBlock& VertexBlock::fresh() const
{
    auto* self = const_cast<VertexBlock*>(this);
    if (m_pending) {
        Eikonal3DPropogatorVNS* solver = m_pending;
        m_pending = nullptr;
        solver->fillRecords();
    }
    return *self;
}
