#include "VNS/Eikonal3DPropogatorVNS.h"

#include "Shared/Base/Errors.h"
#include "VNS/StencilWeights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using Velmora::IndexedFibHeap;
using Velmora::stencilWeights;
static_assert(sizeof(IndexedFibHeap::Node) == 32);

namespace {
const char* const kSource = "VNS/eikonal3DVNS";
constexpr double kFar = 1.7976931348623157e308;
// Vertices and heap nodes are named by 32-bit flat indices.
constexpr uint64_t kMostVertices = uint64_t{UINT32_MAX} - 1;

// One axis of the local update: the neighbour time and distance, and the second-order data.
struct Axis {
    bool usable = false;
    double T = kFar;
    double h = 0;
    bool second = false;
    double T2 = kFar;
    double h2 = 0;
    double w = 0;
    double r = 0;
};

// A candidate counts only when it is a finite time not below the neighbour times it was formed
// from: a root below them is not a first arrival reaching this node through them.
bool counts(double t, double largest)
{
    return std::isfinite(t) && t < kFar && !(t < largest);
}
} // namespace

namespace {

// What the fast nearest-node search needs to know of a column: whether its elevations fall
// strictly and so far apart that every single-precision distance |C[l] − z| keeps their order.
struct ColumnShape {
    bool falling = false;
    float largest = 0;
    float gap = 0;
};

ColumnShape shapeOf(const float* c, int32_t nz)
{
    ColumnShape shape;
    if (nz < 2)
        return shape;
    shape.falling = true;
    shape.gap = std::numeric_limits<float>::max();
    for (int32_t l = 0; l < nz && shape.falling; ++l) {
        if (!std::isfinite(c[l]))
            shape.falling = false;
        shape.largest = std::max(shape.largest, std::fabs(c[l]));
        if (l + 1 < nz) {
            shape.falling = shape.falling && c[l] > c[l + 1];
            shape.gap = std::min(shape.gap, c[l] - c[l + 1]);
        }
    }
    return shape;
}

// The walk of nearestNode in a column of that shape: the distances fall down to the last node
// p at or above z and rise below it, so the walk stops at p or p + 1 (or at an end). Found by
// bisection; false when the column or z does not allow it, and the walk must run.
bool nearestFast(const float* c, int32_t nz, float z, const ColumnShape& shape, int32_t& result)
{
    if (!shape.falling || !std::isfinite(z)
        || !(shape.gap > 4.0f * std::numeric_limits<float>::epsilon() * (shape.largest + std::fabs(z))))
        return false;
    const auto p = static_cast<int32_t>(std::partition_point(c, c + nz, [z](float e) { return e >= z; }) - c) - 1;
    if (p < 0)
        result = 0;
    else if (p >= nz - 1)
        result = nz - 1;
    else
        result = std::fabs(c[p + 1] - z) < std::fabs(c[p] - z) ? p + 1 : p;
    return true;
}

} // namespace

int32_t Eikonal3DPropogatorVNS::nearestNode(const float* column, int32_t nz, float z)
{
    if (nz <= 1)
        return 0;
    float best = std::fabs(column[1] - z);
    if (std::fabs(column[0] - z) <= best)
        return 0;
    int32_t l = 1;
    for (;;) {
        if (l == nz - 1)
            return nz - 1;
        const float next = std::fabs(column[l + 1] - z);
        if (!(next < best))
            return l;
        best = next;
        ++l;
    }
}

bool Eikonal3DPropogatorVNS::fireShot(float*** Z, float*** slowness, float*** T, bool** mask, double spacing, int nx,
                                      int ny, int nz, float sx, float sy, float sz, int imin, int imax, int jmin,
                                      int jmax)
{
    const int si = static_cast<int>(sx + 0.5f);
    const int sj = static_cast<int>(sy + 0.5f);
    if (!Z || !slowness || !T || !mask || nx < 1 || ny < 1 || nz < 1 || imin < 0 || jmin < 0 || imax >= nx
        || jmax >= ny || imin > imax || jmin > jmax || !(spacing >= 1.0) || !std::isfinite(sx) || !std::isfinite(sy)
        || si < imin || si > imax || sj < jmin || sj > jmax || !mask[si][sj]) {
        Velmora::Errors::handle("Eikonal3DPropogatorVNS::fireShot bad window, source or spacing", __LINE__, kSource);
        return false;
    }
    // Nodes and columns are named by 32-bit indices, and a node's links below 2^30 leave room
    // for its state.
    if (static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny) * static_cast<uint64_t>(nz) > kMostVertices
        || static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny) > static_cast<uint64_t>(INT32_MAX)
        || nz > static_cast<int>(Cell::NearMask)) {
        Velmora::Errors::handle("Eikonal3DPropogatorVNS::fireShot block too large", __LINE__, kSource);
        return false;
    }
    for (int i = imin; i <= imax; ++i)
        for (int j = jmin; j <= jmax; ++j)
            if (mask[i][j] && (!slowness[i] || !slowness[i][j] || !Z[i] || !Z[i][j] || !T[i] || !T[i][j])) {
                Velmora::Errors::handle("slow[i][j] != 0", __LINE__, kSource);
                return false;
            }
    m_Z = Z;
    m_T = T;
    m_mask = mask;
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    m_imin = imin;
    m_imax = imax;
    m_jmin = jmin;
    m_jmax = jmax;
    m_spacing = static_cast<int32_t>(spacing);
    Initialize(slowness, sx, sy, sz);
    MainLoop();
    m_grid.m_pending = this;
    return true;
}

double Eikonal3DPropogatorVNS::distance(int32_t i, int32_t j, float z, float sx, float sy, float sz) const
{
    const float d = static_cast<float>(m_spacing);
    const float dx = (sx - static_cast<float>(i)) * d;
    const float dy = (sy - static_cast<float>(j)) * d;
    const float dz = sz - z;
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
}

void Eikonal3DPropogatorVNS::seed(int32_t i, int32_t j, int32_t k, float sx, float sy, float sz)
{
    const auto v = static_cast<uint32_t>(columnOf(i, j) * static_cast<size_t>(m_nz) + static_cast<size_t>(k));
    Cell& c = m_cells[v];
    c.Time = distance(i, j, c.Z, sx, sy, sz) * static_cast<double>(c.Slowness);
    // A vertex seeded twice (two seed steps meeting in one column) is in the heap twice, as
    // before; a decrease of its time moves its later node.
    c.setState(Trial);
    m_handle[v] = m_heap.insert(v, c.Time);
}

void Eikonal3DPropogatorVNS::Initialize(float*** slowness, float sx, float sy, float sz)
{
    const size_t count = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny) * static_cast<size_t>(m_nz);
    if (m_cells.size() != count) {
        m_cells.assign(count, Cell{kFar, 0.0f, 1.0f, {static_cast<uint32_t>(Far) << 30, 0, 0, 0}});
        m_handle.assign(count, IndexedFibHeap::None);
    }
    m_vertexCount = static_cast<uint32_t>(count);
    m_heap.reset();
    // The neighbour columns of every column: -1 off the window or mask.
    m_columnLinks.assign(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny), {-1, -1, -1, -1});
    m_timeColumns.assign(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny), nullptr);
    const auto column = [&](int32_t i, int32_t j) { return static_cast<int32_t>(columnOf(i, j)); };
    for (int32_t i = m_imin; i <= m_imax; ++i)
        for (int32_t j = m_jmin; j <= m_jmax; ++j) {
            if (!m_mask[i][j])
                continue;
            auto& link = m_columnLinks[columnOf(i, j)];
            link[0] = (i > m_imin && m_mask[i - 1][j]) ? column(i - 1, j) : -1;
            link[1] = (i < m_imax && m_mask[i + 1][j]) ? column(i + 1, j) : -1;
            link[2] = (j > m_jmin && m_mask[i][j - 1]) ? column(i, j - 1) : -1;
            link[3] = (j < m_jmax && m_mask[i][j + 1]) ? column(i, j + 1) : -1;
            m_timeColumns[columnOf(i, j)] = m_T[i][j];
        }
    // The nearest-node searches run once per node and neighbour: bisection where the column
    // allows it (the same node as the walk), the walk elsewhere.
    const int32_t width = m_jmax - m_jmin + 1;
    std::vector<ColumnShape> shapes(static_cast<size_t>(m_imax - m_imin + 1) * static_cast<size_t>(width));
    for (int32_t i = m_imin; i <= m_imax; ++i)
        for (int32_t j = m_jmin; j <= m_jmax; ++j)
            if (m_mask[i][j])
                shapes[static_cast<size_t>(i - m_imin) * width + static_cast<size_t>(j - m_jmin)] =
                    shapeOf(m_Z[i][j], m_nz);
    const auto nearest = [&](int32_t i, int32_t j, float z) {
        int32_t result = 0;
        const ColumnShape& shape = shapes[static_cast<size_t>(i - m_imin) * width + static_cast<size_t>(j - m_jmin)];
        if (nearestFast(m_Z[i][j], m_nz, z, shape, result))
            return result;
        return nearestNode(m_Z[i][j], m_nz, z);
    };
    for (int32_t i = m_imin; i <= m_imax; ++i)
        for (int32_t j = m_jmin; j <= m_jmax; ++j) {
            if (!m_mask[i][j])
                continue;
            const size_t first = columnOf(i, j) * static_cast<size_t>(m_nz);
            for (int32_t k = 0; k < m_nz; ++k) {
                Cell& c = m_cells[first + static_cast<size_t>(k)];
                const float z = m_Z[i][j][k];
                c.Time = kFar;
                c.Slowness = slowness[i][j][k];
                c.Z = z;
                const auto link = [](int32_t near) { return static_cast<uint32_t>(near); };
                c.Link[0] = link((i > m_imin && m_mask[i - 1][j]) ? nearest(i - 1, j, z) : 0);
                c.Link[1] = link((i < m_imax && m_mask[i + 1][j]) ? nearest(i + 1, j, z) : 0);
                c.Link[2] = link((j > m_jmin && m_mask[i][j - 1]) ? nearest(i, j - 1, z) : 0);
                c.Link[3] = link((j < m_jmax && m_mask[i][j + 1]) ? nearest(i, j + 1, z) : 0);
                c.setState(Far);
            }
        }
    m_grid.m_pending = this;

    const int32_t si = static_cast<int32_t>(sx + 0.5f);
    const int32_t sj = static_cast<int32_t>(sy + 0.5f);
    const auto cell = [&](int32_t i, int32_t j, int32_t k) -> Cell& {
        return m_cells[columnOf(i, j) * static_cast<size_t>(m_nz) + static_cast<size_t>(k)];
    };
    Cell& S = cell(si, sj, 0);
    S.Time = distance(si, sj, S.Z, sx, sy, sz) * static_cast<double>(S.Slowness);
    m_T[si][sj][0] = static_cast<float>(S.Time);
    S.setState(Known);

    const auto put = [&](int32_t i, int32_t j, int32_t k) { seed(i, j, k, sx, sy, sz); };
    // The seeds beside a seed of column (through, sj) at level k in the columns j ± 1.
    auto diagonals = [&](int32_t through, int32_t k) {
        const Cell& t = cell(through, sj, k);
        if (sj < m_jmax && m_mask[through][sj + 1])
            put(through, sj + 1, t.near(3));
        if (sj > m_jmin && m_mask[through][sj - 1])
            put(through, sj - 1, t.near(2));
    };
    const bool plusI = si < m_imax && m_mask[si + 1][sj];
    const bool minusI = si > m_imin && m_mask[si - 1][sj];
    const bool plusJ = sj < m_jmax && m_mask[si][sj + 1];
    const bool minusJ = sj > m_jmin && m_mask[si][sj - 1];
    if (plusI) {
        const int32_t k = S.near(1);
        put(si + 1, sj, k);
        diagonals(si + 1, k);
    }
    if (minusI) {
        const int32_t k = S.near(0);
        put(si - 1, sj, k);
        diagonals(si - 1, k);
    }
    if (plusJ)
        put(si, sj + 1, S.near(3));
    if (minusJ)
        put(si, sj - 1, S.near(2));
    // With one node per column there is no node below the source's level.
    const int32_t below = 1;
    if (below >= m_nz)
        return;
    put(si, sj, below);
    if (plusI) {
        put(si + 1, sj, below);
        diagonals(si + 1, below);
    }
    if (plusJ)
        put(si, sj + 1, below);
    if (minusI) {
        put(si - 1, sj, below);
        diagonals(si - 1, below);
    }
    if (minusJ)
        put(si, sj - 1, below);
}

Vertex* Eikonal3DPropogatorVNS::neighbour(const Vertex& v, int n)
{
    // The same nodes as the window, mask and Near tests give, from the column links.
    Vertex* block = m_grid.m_vertices.data();
    if (n < 4) {
        const int32_t column = m_columnLinks[columnOf(v.i, v.j)][static_cast<size_t>(n)];
        if (column < 0)
            return nullptr;
        const int32_t near = n == 0 ? v.NearIm : n == 1 ? v.NearIp : n == 2 ? v.NearJm : v.NearJp;
        return block + static_cast<size_t>(column) * static_cast<size_t>(m_nz) + static_cast<size_t>(near);
    }
    Vertex* at = block + columnOf(v.i, v.j) * static_cast<size_t>(m_nz) + static_cast<size_t>(v.k);
    if (n == 4)
        return v.k > 0 ? at - 1 : nullptr;
    return v.k < m_nz - 1 ? at + 1 : nullptr;
}

// What solve reads, from the vertex records (a caller's view, as it may have edited them) ...
struct Eikonal3DPropogatorVNS::RecordView {
    using Ref = const Vertex*;
    Eikonal3DPropogatorVNS* solver;
    static bool valid(Ref r) { return r != nullptr; }
    Ref side(Ref r, int n) const { return solver->neighbour(*r, n); }
    static double time(Ref r) { return r->Time; }
    static float z(Ref r) { return r->Z; }
    static double slowness(Ref r) { return r->Slowness; }
    static int32_t level(Ref r) { return r->k; }
    Ref at(Ref r, int32_t k) const
    {
        return solver->m_grid.m_vertices.data() + solver->columnOf(r->i, r->j) * static_cast<size_t>(solver->m_nz)
               + static_cast<size_t>(k);
    }
};

// ... and from the solver's cells, a node named by its column and level.
struct Eikonal3DPropogatorVNS::CellView {
    struct Ref {
        int32_t column;
        int32_t k;
    };
    const Cell* cells;
    const std::array<int32_t, 4>* links;
    size_t nz;
    static bool valid(Ref r) { return r.column >= 0; }
    const Cell& cell(Ref r) const { return cells[static_cast<size_t>(r.column) * nz + static_cast<size_t>(r.k)]; }
    Ref side(Ref r, int n) const
    {
        const int32_t column = links[r.column][static_cast<size_t>(n)];
        return column < 0 ? Ref{-1, 0} : Ref{column, cell(r).near(n)};
    }
    double time(Ref r) const { return cell(r).Time; }
    float z(Ref r) const { return cell(r).Z; }
    double slowness(Ref r) const { return cell(r).Slowness; }
    static int32_t level(Ref r) { return r.k; }
    static Ref at(Ref r, int32_t k) { return {r.column, k}; }
};

void Eikonal3DPropogatorVNS::MainLoop()
{
    m_freezeCounter = 0;
    // What an update of the next vertex's neighbours reads, as flat offsets in the block: its
    // column two nodes up and down, the four columns beside it one node up and down, and at its
    // level the columns two steps away and the diagonal ones. Cells lie two to a line, so every
    // other node of a run up or down covers the run.
    {
        const int64_t kz = 1, jz = m_nz, iz = static_cast<int64_t>(m_ny) * m_nz;
        m_stencil.clear();
        for (int64_t d = -2; d <= 2; d += 2)
            m_stencil.push_back(d * kz);
        for (const int64_t side : {iz, -iz, jz, -jz})
            for (int64_t d = -1; d <= 1; d += 2)
                m_stencil.push_back(side + d * kz);
        for (const int64_t side : {2 * iz, -2 * iz, 2 * jz, -2 * jz, iz + jz, iz - jz, -iz + jz, -iz - jz})
            m_stencil.push_back(side);
    }
    Cell* const cells = m_cells.data();
    const uint32_t count = m_vertexCount;
    const auto nz = static_cast<uint32_t>(m_nz);
    const CellView view{cells, m_columnLinks.data(), nz};
    const float d = static_cast<float>(m_spacing);
    uint32_t* const handle = m_handle.data();
    while (!m_heap.empty()) {
        ++m_freezeCounter;
        const uint32_t v = m_heap.extractMin();
        // The block is far larger than the caches: while v's neighbours are updated, the lines
        // of the vertex that is likely next (the heap's new minimum) and of its neighbours are
        // fetched. Loads only; no result changes.
        if (!m_heap.empty()) {
            const auto& next = m_heap.node(m_heap.Min);
            const int64_t at = next.Item;
            // Its extraction walks its children, starting with the first.
            if (next.Child != IndexedFibHeap::None)
                __builtin_prefetch(&m_heap.node(next.Child));
            for (const int64_t offset : m_stencil) {
                const int64_t w = at + offset;
                if (w >= 0 && w < count)
                    __builtin_prefetch(cells + w);
            }
        }
        const uint32_t column = v / nz;
        const auto k = static_cast<int32_t>(v - column * nz);
        cells[v].setState(Known);
        for (int n = 0; n < 6; ++n) {
            CellView::Ref r{static_cast<int32_t>(column), k};
            if (n < 4) {
                r = view.side(r, n);
                if (r.column < 0)
                    continue;
            } else if (n == 4) {
                if (k == 0)
                    continue;
                r.k = k - 1;
            } else {
                if (k == m_nz - 1)
                    continue;
                r.k = k + 1;
            }
            const uint32_t w = static_cast<uint32_t>(r.column) * nz + static_cast<uint32_t>(r.k);
            const int32_t was = cells[w].state();
            if (was == Known)
                continue;
            const double t = solve(view, r, m_nz, d);
            if (was == Far) {
                cells[w].Time = t;
                cells[w].setState(Trial);
                handle[w] = m_heap.insert(w, t);
            } else if (t < cells[w].Time) {
                cells[w].Time = t;
                m_heap.decreaseKey(handle[w], t);
            }
        }
    }
    // The times of the frozen nodes go out in one pass, in memory order, rather than one
    // scattered store per freeze: a frozen node's time no longer changes, so every node gets
    // the time it had when it was frozen.
    for (int32_t i = m_imin; i <= m_imax; ++i)
        for (int32_t j = m_jmin; j <= m_jmax; ++j) {
            float* const out = m_timeColumns[columnOf(i, j)];
            if (!out)
                continue;
            const Cell* const column = cells + columnOf(i, j) * nz;
            for (uint32_t k = 0; k < nz; ++k)
                if (column[k].state() == Known)
                    out[k] = static_cast<float>(column[k].Time);
        }
    m_grid.m_pending = this;
}

void Eikonal3DPropogatorVNS::fillRecords()
{
    VertexBlock& g = m_grid;
    const size_t count = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny) * static_cast<size_t>(m_nz);
    if (g.m_planes.size() != static_cast<size_t>(m_nx) || g.m_columns.size() != static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny)
        || g.m_vertices.size() != count)
        g.assign(static_cast<size_t>(m_nx), static_cast<size_t>(m_ny), static_cast<size_t>(m_nz));
    if (m_cells.size() != count)
        return;
    for (int32_t i = m_imin; i <= m_imax; ++i)
        for (int32_t j = m_jmin; j <= m_jmax; ++j) {
            if (!m_mask[i][j])
                continue;
            const size_t first = columnOf(i, j) * static_cast<size_t>(m_nz);
            for (int32_t k = 0; k < m_nz; ++k) {
                const Cell& c = m_cells[first + static_cast<size_t>(k)];
                Vertex& v = g.m_vertices[first + static_cast<size_t>(k)];
                v.State = c.state();
                v.Time = c.Time;
                v.i = i;
                v.j = j;
                v.k = k;
                v.Slowness = c.Slowness;
                v.Z = c.Z;
                v.NearIm = c.near(0);
                v.NearIp = c.near(1);
                v.NearJm = c.near(2);
                v.NearJp = c.near(3);
            }
        }
}

void Eikonal3DPropogatorVNS::getWeights(double h1, double h2, double T1, double T2, double& w0, double& rest)
{
    stencilWeights(h1, h2, T1, T2, w0, rest);
}

template <class View>
double Eikonal3DPropogatorVNS::solve(const View& g, const typename View::Ref& v, int32_t nz, float d)
{
    const double s = g.slowness(v);
    const float zv = g.z(v);
    Axis ax[3];

    // Horizontal axes: the + side on equal or unordered times.
    for (int a = 0; a < 2; ++a) {
        const auto plus = g.side(v, a == 0 ? 1 : 3);
        const auto minus = g.side(v, a == 0 ? 0 : 2);
        auto n = plus;
        int dir = a == 0 ? 1 : 3;
        if (!g.valid(plus) || (g.valid(minus) && g.time(minus) < g.time(plus))) {
            n = minus;
            dir = a == 0 ? 0 : 2;
        }
        if (!g.valid(n))
            continue;
        Axis& x = ax[a];
        x.usable = true;
        x.T = g.time(n);
        const float dz = zv - g.z(n);
        x.h = static_cast<float>(std::sqrt(d * d + dz * dz));
        if (const auto n2 = g.side(n, dir); g.valid(n2) && g.time(n2) < x.T) {
            x.second = true;
            x.T2 = g.time(n2);
            getWeights(-x.h, -2.0 * x.h, x.T, x.T2, x.w, x.r);
        }
    }
    // Vertical axis: the node below on equal times.
    if (nz > 1) {
        const int32_t k = g.level(v);
        int32_t k1 = k + 1;
        if (k == nz - 1 || (k > 0 && g.time(g.at(v, k - 1)) < g.time(g.at(v, k + 1))))
            k1 = k - 1;
        Axis& x = ax[2];
        x.usable = true;
        const auto n1 = g.at(v, k1);
        x.T = g.time(n1);
        x.h = std::fabs(zv - g.z(n1));
        const int32_t k2 = k1 + (k1 - k);
        if (k2 >= 0 && k2 < nz && g.time(g.at(v, k2)) < x.T) {
            const auto n2 = g.at(v, k2);
            x.second = true;
            x.T2 = g.time(n2);
            x.h2 = std::fabs(g.z(n1) - g.z(n2));
            getWeights(-x.h, -(x.h + x.h2), x.T, x.T2, x.w, x.r);
        }
    }

    if (ax[0].second && ax[1].second && ax[2].second) {
        const double A = ax[0].w * ax[0].w + ax[1].w * ax[1].w + ax[2].w * ax[2].w;
        const double B = ax[0].w * ax[0].r + ax[1].w * ax[1].r + ax[2].w * ax[2].r;
        const double C = ax[0].r * ax[0].r + ax[1].r * ax[1].r + ax[2].r * ax[2].r - s * s;
        const double Q = B * B - A * C;
        if (Q >= 0) {
            const double t = (std::sqrt(Q) - B) / A;
            if (counts(t, std::max({ax[0].T, ax[1].T, ax[2].T})))
                return t;
        }
    }

    double best = kFar;
    auto consider = [&](double t, double largest) {
        if (counts(t, largest))
            best = std::min(best, t);
    };
    // One-axis times: always present when the axis is, so a candidate always remains.
    for (const Axis& x : ax)
        if (x.usable)
            consider(x.T + x.h * s, x.T);

    if (ax[0].usable && ax[1].usable && ax[2].usable && ax[0].h > 0 && ax[1].h > 0 && ax[2].h > 0) {
        double sumInv = 0, sumT = 0, sumTT = 0;
        for (const Axis& x : ax) {
            const double inv = 1.0 / (x.h * x.h);
            sumInv += inv;
            sumT += x.T * inv;
            sumTT += x.T * x.T * inv;
        }
        const double D = sumT * sumT - sumInv * (sumTT - s * s);
        if (D >= 0)
            consider((sumT + std::sqrt(D)) / sumInv, std::max({ax[0].T, ax[1].T, ax[2].T}));
    }

    const int pairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& p : pairs) {
        const Axis& a = ax[p[0]];
        const Axis& b = ax[p[1]];
        if (!a.usable || !b.usable || !(a.h > 0) || !(b.h > 0))
            continue;
        const double largest = std::max(a.T, b.T);
        if (a.second && b.second) {
            const double ww = a.w * a.w + b.w * b.w;
            const double cross = a.w * b.r - b.w * a.r;
            const double Q = s * s * ww - cross * cross;
            if (Q >= 0)
                consider((-(a.w * a.r + b.w * b.r) + std::sqrt(Q)) / ww, largest);
        } else {
            const double r = a.h / b.h;
            const double Q = (1 + 1 / (r * r)) * (a.h * s) * (a.h * s) - (a.T - b.T) * (a.T - b.T);
            if (Q >= 0)
                consider((a.T + r * r * b.T + r * std::sqrt(Q)) / (1 + r * r), largest);
            else
                consider(std::min(a.T + a.h * s, b.T + b.h * s), largest);
        }
    }
    return best;
}


double Eikonal3DPropogatorVNS::EikonalTimeSolverVNS(const Vertex& v)
{
    m_grid.fresh();
    return solve(RecordView{this}, &v, m_nz, static_cast<float>(m_spacing));
}

std::vector<Vertex> Eikonal3DPropogatorVNS::setReceiver(int i, int j, int k)
{
    if (i < 0 || j < 0 || k < 0 || i >= static_cast<int>(m_grid.size()) || j >= static_cast<int>(m_grid[i].size())
        || k >= static_cast<int>(m_grid[i][j].size()) || i < m_imin || i > m_imax || j < m_jmin || j > m_jmax
        || !m_mask || !m_mask[i][j])
        return m_path;
    const Vertex* v = &m_grid[i][j][k];
    const int64_t bound = static_cast<int64_t>(m_nx) * m_ny * m_nz;
    for (int64_t step = 0; step <= bound; ++step) {
        m_path.push_back(*v);
        if (v->Time < 20.0 && v->k <= 1)
            break;
        const Vertex* next = nullptr;
        for (int n = 0; n < 6; ++n) {
            const Vertex* w = neighbour(*v, n);
            if (w && (!next || w->Time < next->Time))
                next = w;
        }
        // A walk that cannot meet its stop rule ends where no neighbour is earlier.
        if (!next || !(next->Time < v->Time))
            break;
        v = next;
    }
    return m_path;
}
