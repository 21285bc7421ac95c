/*
 * Spreads travel times from a source on the left column through a 2D grid of slownesses, using a
 * fast-marching front, then finds the arrival at a receiver on the right column. Initialize must
 * come first, then fireShot, then setReceiver, which relies on the times, parents, spacing and
 * elevations left by the shot. Vertices go from Far to Trial to Known, and a heap yields the
 * earliest Trial vertex. Each vertex remembers a Known neighbour as its parent, so the ray can be
 * walked back towards the source.
 */
#include "VNS/Eikonal2DPropagator.h"

#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <type_traits>

// Heap nodes keep only the time and the indices of a trial vertex.
static_assert(std::is_same_v<decltype(Velmora::FibHeap<Velmora::Vert2D>::FibNode::Item), Velmora::Vert2D::HeapKey>);

namespace Velmora {

namespace {
const char* const kSource = "VNS/eikonal2dpropagator";
// The largest finite double stands for "no time yet".
constexpr double kFar = 1.7976931348623157e308;
// Entries 0 and 1 step across columns, 2 and 3 along depth. localTime pairs the times by these
// positions, so the order must not change.
constexpr int32_t kDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
} // namespace

void Eikonal2DPropagator::Initialize(int32_t nx, int32_t nz)
{
    if (nx < 2 || nz < 2) {
        Errors::handle("Eikonal2DPropagator::Initialize grid below 2 x 2: " + std::to_string(nx) + " x "
                           + std::to_string(nz),
                       __LINE__, kSource);
        // Zero sizes make usable() false, so a rejected grid also stops later shots and receivers.
        m_nx = 0;
        m_nz = 0;
        m_grid.clear();
        return;
    }
    m_nx = nx;
    m_nz = nz;
    // The column list only grows. Spare columns of an earlier, wider grid stay unused because the
    // loops stop at m_nx.
    if (static_cast<int32_t>(m_grid.size()) < nx)
        m_grid.resize(static_cast<size_t>(nx));
    // A used object may have columns of another length: they are rebuilt to nz.
    for (int32_t i = 0; i < nx; ++i) {
        auto& column = m_grid[static_cast<size_t>(i)];
        if (static_cast<int32_t>(column.size()) != nz)
            column.assign(static_cast<size_t>(nz), Vert2D{});
        for (int32_t k = 0; k < nz; ++k) {
            Vert2D& v = column[static_cast<size_t>(k)];
            v.Parent = nullptr;
            v.i = i;
            v.k = k;
            // Slownesses written earlier are lost here, so a velocity model has to be filled in
            // after Initialize and before the shot.
            v.Slowness = 0.1;
            v.State = Far;
            v.Time = kFar;
        }
    }
}

bool Eikonal2DPropagator::usable() const
{
    return m_nx >= 2 && m_nz >= 2 && static_cast<int32_t>(m_grid.size()) >= m_nx;
}

void Eikonal2DPropagator::fireShot(double sourceElevation, double top, double spacing)
{
    if (!usable()) {
        Errors::handle("Eikonal2DPropagator::fireShot without an initialized grid", __LINE__, kSource);
        return;
    }
    // The negated comparison also rejects NaN, which a plain "spacing <= 0" would let through.
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        Errors::handle("Eikonal2DPropagator::fireShot bad spacing " + std::to_string(spacing), __LINE__, kSource);
        return;
    }
    m_spacing = spacing;
    m_top = top;
    m_bottom = top - (m_nz - 1) * spacing;
    // Keeping the source just inside the grid leaves a row below it for the seeds. With top 100,
    // spacing 10 and 11 rows, a source at 0 moves to 0.0001 and gives f = 9, so f + 1 is still the
    // last row.
    m_sourceElevation = std::clamp(sourceElevation, m_bottom + 0.0001, m_top - 0.0001);

    int32_t f = static_cast<int32_t>((m_top - m_sourceElevation) / m_spacing);
    Errors::ok(f >= 0 && f < m_nz - 1, "bad index", __LINE__, kSource);
    // Only a spacing near 0.0001 can get here; the seeds must still lie inside the grid.
    f = std::clamp(f, 0, m_nz - 2);

    // The corners of the cell holding the source get straight-ray times. With top 100, spacing 10
    // and a source at 73, f is 2; corner (1, 3) has dx 10 and dz 3, so slowness 0.1 gives about
    // 1.044.
    const int32_t seeds[4][2] = {{0, f}, {0, f + 1}, {1, f}, {1, f + 1}};
    Vert2D& source = m_grid[0][static_cast<size_t>(f)];
    for (int32_t n = 0; n < 4; ++n) {
        Vert2D& v = m_grid[static_cast<size_t>(seeds[n][0])][static_cast<size_t>(seeds[n][1])];
        const double dx = v.i * m_spacing;
        const double dz = m_sourceElevation - (m_top - v.k * m_spacing);
        v.Time = v.Slowness * std::sqrt(dx * dx + dz * dz);
        // The first corner is frozen at once and never enters the heap, so the front does not
        // expand from it; it only serves as a Known neighbour and as the end of the path.
        if (n == 0) {
            v.State = Known;
            continue;
        }
        v.State = Trial;
        v.Parent = &source;
        m_heap.insert(v);
    }
    runFront();
}

// Starts the front at vertex (0, 0) instead of at a source elevation. It uses m_spacing as it
// stands, so that must already be set.
void Eikonal2DPropagator::MainLoop()
{
    if (!usable())
        return;
    Vert2D& corner = m_grid[0][0];
    corner.Time = 0.0;
    corner.State = Known;
    const double t = m_spacing * corner.Slowness;
    for (Vert2D* v : {&m_grid[0][1], &m_grid[1][0]}) {
        v->Time = t;
        v->State = Trial;
        m_heap.insert(*v);
    }
    runFront();
    std::cout << "Eikonal2DPropagator::fireShot finished, counter is: " << m_counter << std::endl;
}

void Eikonal2DPropagator::runFront()
{
    while (!m_heap.empty()) {
        ++m_counter;
        // The heap item is only a key; its indices lead back to the full vertex in the grid.
        const auto item = m_heap.extractMin();
        Vert2D& v = m_grid[static_cast<size_t>(item.i)][static_cast<size_t>(item.k)];
        v.HeapHandle = nullptr;
        // This must precede the visits, since frontTime reads Known neighbours only and would
        // otherwise miss the vertex just frozen.
        v.State = Known;
        // v's column and the two beside it; each target's own update reads its columns.
        Vert2D* const here = m_grid[static_cast<size_t>(v.i)].data();
        Vert2D* const left = v.i > 0 ? m_grid[static_cast<size_t>(v.i - 1)].data() : nullptr;
        Vert2D* const right = v.i + 1 < m_nx ? m_grid[static_cast<size_t>(v.i + 1)].data() : nullptr;
        const auto visit = [&](Vert2D& target) {
            if (target.State == Known)
                return;
            const double t = frontTime(target);
            if (target.State == Far) {
                target.Time = t;
                target.State = Trial;
                m_heap.insert(target);
            } else if (t < target.Time) {
                // The grid time is lowered before the heap is told, because the heap takes the new
                // key from the vertex. A later or equal time leaves both untouched.
                target.Time = t;
                m_heap.decreaseKey(target.HeapHandle, target);
            }
        };
        // The order of kDirections: i - 1, i + 1, k - 1, k + 1.
        if (left)
            visit(left[v.k]);
        if (right)
            visit(right[v.k]);
        if (v.k > 0)
            visit(here[v.k - 1]);
        if (v.k + 1 < m_nz)
            visit(here[v.k + 1]);
    }
}

double Eikonal2DPropagator::EikonalTimeSolver(const Vert2D& v)
{
    double times[4] = {kFar, kFar, kFar, kFar};
    Vert2D* parent = nullptr;
    double best = kFar;
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t ti = v.i + kDirections[n][0];
        const int32_t tk = v.k + kDirections[n][1];
        if (ti < 0 || ti >= m_nx || tk < 0 || tk >= m_nz)
            continue;
        Vert2D& w = m_grid[static_cast<size_t>(ti)][static_cast<size_t>(tk)];
        if (w.State != Known)
            continue;
        times[n] = w.Time;
        // The strict comparison keeps the first of equal neighbours in direction order.
        if (!parent || w.Time < best) {
            parent = &w;
            best = w.Time;
        }
    }
    // The argument may be a copy, so the parent is stored in the grid vertex with the same
    // indices.
    if (v.i >= 0 && v.i < m_nx && v.k >= 0 && v.k < m_nz)
        m_grid[static_cast<size_t>(v.i)][static_cast<size_t>(v.k)].Parent = parent;
    return localTime(times, m_spacing * v.Slowness);
}

double Eikonal2DPropagator::localTime(const double (&times)[4], double l)
{
    // The earlier neighbour on each axis is the upwind one; an axis without a Known neighbour
    // stays at kFar.
    const double a = std::min(times[0], times[1]);
    const double b = std::min(times[2], times[3]);
    // When the axes differ by more than one step, only the earlier one counts: a = 3, b = 5, l = 1
    // gives 4. This also covers a kFar axis and keeps the root below real.
    if (l < std::fabs(a - b))
        return l + std::min(a, b);
    const double diff = a - b;
    // The later root of (t - a)² + (t - b)² = l². For a = 3, b = 3.4, l = 1 it is about 3.878.
    return (a + b + std::sqrt(2.0 * l * l - diff * diff)) / 2.0;
}

// EikonalTimeSolver for a vertex of the grid, its neighbours read from its own column and the
// two beside it: the same neighbours in the same order, the same parent and the same time.
inline double Eikonal2DPropagator::frontTime(Vert2D& v)
{
    double times[4] = {kFar, kFar, kFar, kFar};
    Vert2D* parent = nullptr;
    double best = kFar;
    const auto take = [&](int32_t n, Vert2D& w) {
        if (w.State != Known)
            return;
        times[n] = w.Time;
        if (!parent || w.Time < best) {
            parent = &w;
            best = w.Time;
        }
    };
    Vert2D* const here = m_grid[static_cast<size_t>(v.i)].data();
    if (v.i > 0)
        take(0, m_grid[static_cast<size_t>(v.i - 1)][static_cast<size_t>(v.k)]);
    if (v.i + 1 < m_nx)
        take(1, m_grid[static_cast<size_t>(v.i + 1)][static_cast<size_t>(v.k)]);
    if (v.k > 0)
        take(2, here[v.k - 1]);
    if (v.k + 1 < m_nz)
        take(3, here[v.k + 1]);
    // Written on every call, even if runFront then keeps the vertex's older time.
    v.Parent = parent;
    return localTime(times, m_spacing * v.Slowness);
}

void Eikonal2DPropagator::setReceiver(double receiverElevation)
{
    m_timeOffset = 0.0;
    // Cleared before the check, so an unusable grid leaves an empty path rather than the previous
    // one.
    m_path.clear();
    if (!usable())
        return;
    m_receiverElevation = std::clamp(receiverElevation, m_bottom + 0.0001, m_top - 0.0001);
    int32_t r = static_cast<int32_t>((m_top - m_receiverElevation) / m_spacing);
    Errors::ok(r >= 0 && r < m_nz - 1, "bad index", __LINE__, kSource);
    r = std::clamp(r, 0, m_nz - 1);

    const auto& last = m_grid[static_cast<size_t>(m_nx - 1)];
    const double sR = last[static_cast<size_t>(r)].Slowness;
    // Vertices the front never reached hold kFar and lose against this start value, so without a
    // shot bestNode stays null and the path empty.
    m_bestTime = 1e30;
    Vert2D* bestNode = nullptr;
    // Tries the last two columns, up to two rows either side of r, since the earliest arrival need
    // not come through the nearest vertex.
    for (int32_t c = m_nx - 1; c >= m_nx - 2; --c) {
        for (int32_t k = std::max(r - 2, 0); k <= std::min(r + 2, m_nz - 1); ++k) {
            Vert2D& w = m_grid[static_cast<size_t>(c)][static_cast<size_t>(k)];
            const double dx = (m_nx - 1 - c) * m_spacing;
            const double dz = m_receiverElevation - (m_top - k * m_spacing);
            // The last leg is a straight ray at the mean of the two slownesses. A vertex 7 above
            // the receiver in its own column, with both at 0.1, adds 0.7 to its time.
            const double candidate = 0.5 * (w.Slowness + sR) * std::sqrt(dx * dx + dz * dz) + w.Time;
            if (candidate < m_bestTime) {
                m_bestTime = candidate;
                bestNode = &w;
            }
        }
    }
    m_receiverTime = m_bestTime - m_timeOffset;
    // Parents always point to earlier frozen vertices; the bound only guards a grid that was
    // never shot or shot twice without a fresh Initialize.
    const size_t bound = static_cast<size_t>(m_nx) * static_cast<size_t>(m_nz);
    // The path runs from the receiver side back to the vertex without a parent, and holds grid
    // indices only, not the exact source or receiver points.
    for (Vert2D* w = bestNode; w && m_path.size() < bound; w = w->Parent)
        m_path.emplace_back(w->i, w->k);
}

// Prints the states of at most 30 x 30 vertices, one text line per column, so depth runs to the
// right: 0 is Known, 1 Trial, 2 Far.
void Eikonal2DPropagator::FreezePrint()
{
    const int32_t columns = std::min(30, m_nx);
    const int32_t nodes = std::min(30, m_nz);
    std::string out;
    for (int32_t i = 0; i < columns; ++i) {
        for (int32_t k = 0; k < nodes; ++k) {
            const Vert2D& v = m_grid[static_cast<size_t>(i)][static_cast<size_t>(k)];
            const bool lastToken = (k == nodes - 1);
            // A mark shows only on Known vertices, and never in the last position of a line.
            if (v.State == Known)
                out += (v.Marked && !lastToken) ? "X--" : "0--";
            else if (v.State == Trial)
                out += "1--";
            else
                out += "2--";
            if (lastToken)
                out += "\n";
        }
    }
    std::cout << out << std::flush;
}

} // namespace Velmora
