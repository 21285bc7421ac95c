#pragma once

#include "VNS/FibHeap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The three-dimensional solver and its vertex live outside Velmora, which keeps this `Vertex`
// apart from the profile solver's `Velmora::Vertex`.

// One node of the block: its state, time, slowness, indices, elevation and the nodes of the four
// neighbouring columns nearest to it in elevation. Laid out in 64 bytes, one cache line.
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
    // What the heap keeps of a trial vertex: its time and where it lies.
    struct HeapKey {
        double Time = 0;
        int32_t i = 0;
        int32_t j = 0;
        int32_t k = 0;
        HeapKey() = default;
        explicit HeapKey(const Vertex& v) : Time(v.Time), i(v.i), j(v.j), k(v.k) {}
    };
    Velmora::FibHeap<Vertex>::FibNode* HeapHandle = nullptr;
};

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
    VertexPlane& operator[](size_t i) { return m_planes[i]; }
    const VertexPlane& operator[](size_t i) const { return m_planes[i]; }
    size_t size() const { return m_planes.size(); }
    bool empty() const { return m_planes.empty(); }
    std::vector<VertexPlane>::iterator begin() { return m_planes.begin(); }
    std::vector<VertexPlane>::iterator end() { return m_planes.end(); }
    Vertex* data() { return m_vertices.data(); }

private:
    std::vector<Vertex> m_vertices;
    std::vector<VertexColumn> m_columns;
    std::vector<VertexPlane> m_planes;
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
    Velmora::FibHeap<Vertex> m_heap;
    VertexBlock m_grid;
    std::vector<Vertex> m_path;

private:
    // Per column (i, j) in the window: the flat index of the first node of its neighbour column
    // in each horizontal direction (the order of `neighbour`), -1 where the step leaves the window
    // or the mask. Made by Initialize; the solver's walks read it instead of the mask.
    std::vector<std::array<int64_t, 4>> m_columnLinks;
    // Flat offsets of the lines fetched ahead around the next vertex, and the block's size.
    std::vector<int64_t> m_stencil;
    int64_t m_vertexCount = 0;
    size_t columnOf(int32_t i, int32_t j) const { return static_cast<size_t>(i) * static_cast<size_t>(m_ny) + static_cast<size_t>(j); }
    Vertex* at(const Vertex& v) { return m_grid.data() + columnOf(v.i, v.j) * static_cast<size_t>(m_nz) + static_cast<size_t>(v.k); }
    bool marked(int32_t i, int32_t j) const
    {
        return i >= m_imin && i <= m_imax && j >= m_jmin && j <= m_jmax && m_mask[i][j];
    }
    // The neighbour of v by direction n, null when the step leaves the window or the mask.
    Vertex* neighbour(const Vertex& v, int n);
    double distance(const Vertex& n, float sx, float sy, float sz) const;
    void seed(Vertex& v, float sx, float sy, float sz);
};
