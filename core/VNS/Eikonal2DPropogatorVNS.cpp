/*
 * Computes first-arrival times on a vertical profile whose columns have their own node elevations,
 * by fast marching from a shot in column 0. A shot builds the vertex table, links each vertex to a
 * node of the column on its left, freezes a small pattern around the source and queues the
 * vertices next to it. The loop then freezes the earliest queued vertex, writes its time to the
 * caller's table and solves its open neighbours again. Setup must come before the loop, because
 * the heap and the links refer to the vertex table that setup builds.
 */
#include "VNS/Eikonal2DPropogatorVNS.h"
#include "VNS/StencilWeights.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

// Heap nodes keep only the time and the indices of a trial vertex.
static_assert(std::is_same_v<decltype(Velmora::FibHeap<Velmora::Vertex>::FibNode::Item), Velmora::Vertex::HeapKey>);

namespace Velmora {

namespace {
constexpr double kFar = std::numeric_limits<double>::max();
} // namespace

void Eikonal2DPropogatorVNS::fireShot(float** nodeElevations, float** slowness, float** times, double spacing,
                                      int columns, int rows, float shotElevation)
{
    NodeElevations = nodeElevations;
    Times = times;
    ColumnCount = columns;
    RowCount = rows;
    // The fraction is cut off, so a spacing of 12.5 marches with 12.
    GridSpacing = static_cast<int32_t>(spacing);
    if (columns < 3 || rows < 3) {
        // The start pattern needs three columns and three rows.
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                times[c][r] = 999999.0f;
        return;
    }
    Initialize(slowness, shotElevation);
    MainLoop();
}

// Freezes a start vertex without a heap entry. The loop therefore does not pop it, and its time
// has to reach the caller's table here.
void Eikonal2DPropogatorVNS::makeKnown(int32_t column, int32_t row, double time)
{
    if (!inside(column, row))
        return;
    Vertex& v = Vertices[static_cast<size_t>(column)][static_cast<size_t>(row)];
    v.State = Known;
    v.Time = time;
    Times[column][row] = static_cast<float>(time);
}

void Eikonal2DPropogatorVNS::makeTrial(int32_t column, int32_t row)
{
    if (!inside(column, row))
        return;
    Vertex& v = Vertices[static_cast<size_t>(column)][static_cast<size_t>(row)];
    // The time is set before the insert because the heap key copies it from the vertex.
    v.Time = EikonalTimeSolverVNS(v);
    v.State = Trial;
    Heap.insert(v);
}

void Eikonal2DPropogatorVNS::Initialize(float** slowness, float shotElevation)
{
    // No column is resized after this, so the vertex pointers kept as left links hold for the
    // whole shot.
    Vertices.assign(static_cast<size_t>(ColumnCount), std::vector<Vertex>(static_cast<size_t>(RowCount)));
    for (int32_t c = 0; c < ColumnCount; ++c) {
        for (int32_t r = 0; r < RowCount; ++r) {
            Vertex& v = Vertices[static_cast<size_t>(c)][static_cast<size_t>(r)];
            v.State = Far;
            v.Time = kFar;
            v.Slowness = slowness[c][r];
            v.Z = NodeElevations[c][r];
            v.Column = c;
            v.Row = r;
            v.LeftLink = nullptr;
            v.HeapHandle = nullptr;
        }
    }
    IterationCount = 0;
    SecondOrderCount = 0;

    float** z = NodeElevations;
    // Column 0 keeps a null link, which the solver takes as having no horizontal neighbour.
    for (int32_t c = 1; c < ColumnCount; ++c) {
        // The walk below climbs from the bottom node while the distance shrinks. In a column whose
        // elevations fall strictly with the row, where it stops follows from the row p of the
        // last node at or above the elevation: found by bisection, with the same result.
        const float* left = z[c - 1];
        // Two equal elevations or a NaN fail this test and send the column to the plain walk.
        bool falling = true;
        for (int32_t q = 0; q + 1 < RowCount && falling; ++q)
            falling = left[q] > left[q + 1];
        // Down a column whose elevations fall too, the partition point only moves down: it is
        // found by stepping on from the last one, the same point as a bisection finds.
        int32_t from = -1;
        float previous = 0;
        for (int32_t r = 0; r < RowCount; ++r) {
            const float zr = z[c][r];
            if (falling && std::isfinite(zr)) {
                int32_t split = 0;
                // While zr does not rise, each node before the last split is still at or above it,
                // so stepping can go on from there. A rise needs a new bisection.
                if (from >= 0 && zr <= previous) {
                    split = from;
                    while (split < RowCount && left[split] >= zr)
                        ++split;
                } else {
                    split = static_cast<int32_t>(
                        std::partition_point(left, left + RowCount, [zr](float e) { return e >= zr; }) - left);
                }
                from = split;
                previous = zr;
                // With left elevations 100, 80, 60 and zr = 85, split is 1 and p is 0; the
                // distances are 15 and 5, so row 1 is linked. At zr = 90 both are 10 and the lower
                // node wins, as in the walk from the bottom.
                const int32_t p = split - 1;
                int32_t best = 0;
                if (p >= RowCount - 1)
                    best = RowCount - 1;
                else if (p >= 0)
                    best = std::fabs(static_cast<double>(left[p]) - zr) < std::fabs(static_cast<double>(left[p + 1]) - zr)
                               ? p
                               : p + 1;
                Vertices[static_cast<size_t>(c)][static_cast<size_t>(r)].LeftLink =
                    &Vertices[static_cast<size_t>(c - 1)][static_cast<size_t>(best)];
                continue;
            }
            // Starts at the bottom and stops at the first node that is no nearer, so a tie keeps
            // the lower row.
            int32_t best = RowCount - 1;
            double bestDistance = std::fabs(static_cast<double>(z[c - 1][best]) - z[c][r]);
            for (int32_t q = RowCount - 2; q >= 0; --q) {
                const double d = std::fabs(static_cast<double>(z[c - 1][q]) - z[c][r]);
                if (!(d < bestDistance))
                    break;
                best = q;
                bestDistance = d;
            }
            Vertices[static_cast<size_t>(c)][static_cast<size_t>(r)].LeftLink =
                &Vertices[static_cast<size_t>(c - 1)][static_cast<size_t>(best)];
        }
    }

    const double shot = shotElevation;
    int32_t i0 = 0;
    double distance = std::fabs(shot - z[0][0]);
    // This search runs down from the top and stops at the first row that is no nearer; on a tie
    // the upper row stays.
    if (std::fabs(shot - z[0][1]) < distance) {
        for (int32_t r = 1; r < RowCount; ++r) {
            const double d = std::fabs(shot - z[0][r]);
            if (!(d < distance))
                break;
            i0 = r;
            distance = d;
        }
    }

    const double g2 = static_cast<double>(GridSpacing * GridSpacing);
    auto vertical = [&](int32_t row) { return std::fabs(shot - z[0][row]) * Vertices[0][static_cast<size_t>(row)].Slowness; };
    // Seed times follow a straight ray at the slowness of the node reached: dz = 30, spacing 40
    // and slowness 0.1 give 50 · 0.1 = 5.
    auto slanted = [&](int32_t row) {
        const double dz = shot - z[1][row];
        return std::sqrt(dz * dz + g2) * Vertices[1][static_cast<size_t>(row)].Slowness;
    };
    // Pattern vertices outside the grid (a source near the bottom of column 0) are left out.
    makeKnown(0, i0, vertical(i0));
    // The pattern is laid so that the shot falls between its rows. With elevations 100, 80, 60 a
    // shot at 75 gives row 1 and freezes rows 1 and 2; a shot at 85 also gives row 1 but freezes
    // rows 0 and 1.
    if (z[0][i0] >= shot || i0 == 0) {
        // makeKnown tests the bounds too, but its time argument would already have read past the
        // column.
        if (inside(0, i0 + 1))
            makeKnown(0, i0 + 1, vertical(i0 + 1));
        makeKnown(1, i0, slanted(i0));
        if (inside(1, i0 + 1))
            makeKnown(1, i0 + 1, slanted(i0 + 1));
        // The trial vertices come after the frozen ones, whose times they are solved from. Their
        // own order counts as well, since a later one can read the time of an earlier one.
        makeTrial(0, i0 + 2);
        makeTrial(1, i0 + 2);
        makeTrial(2, i0);
        makeTrial(2, i0 + 1);
    } else {
        // i0 is at least 1 in this branch, so the row above exists.
        makeKnown(0, i0 - 1, vertical(i0 - 1));
        makeKnown(1, i0 - 1, slanted(i0 - 1));
        makeKnown(1, i0, slanted(i0));
        makeTrial(2, i0 - 1);
        makeTrial(2, i0);
        makeTrial(0, i0 + 1);
        makeTrial(1, i0 + 1);
    }
}

// A vertex is queued only while far and is never reopened once known, so the loop ends after at
// most one extraction per vertex.
void Eikonal2DPropogatorVNS::MainLoop()
{
    while (!Heap.empty()) {
        const auto item = Heap.extractMin();
        ++IterationCount;
        Vertex& v = Vertices[static_cast<size_t>(item.Column)][static_cast<size_t>(item.Row)];
        v.HeapHandle = nullptr;
        v.State = Known;
        Times[v.Column][v.Row] = static_cast<float>(v.Time);
        // The heap's least vertex is most often the next one out: the lines it and its
        // neighbours, its heap node's first child and its time cell will need are fetched while
        // this vertex's neighbours are updated. Only a fetch; nothing is read early.
        if (const auto* next = Heap.Min) {
            const auto column = static_cast<size_t>(next->Item.Column);
            const auto row = static_cast<size_t>(next->Item.Row);
            const Vertex* w = &Vertices[column][row];
            __builtin_prefetch(w);
            if (row > 0)
                __builtin_prefetch(w - 1);
            // This needs no row test: one past the end is still a valid pointer and a prefetch
            // does not fault. One before the start would not be valid, hence the test above.
            __builtin_prefetch(w + 1);
            if (column + 1 < Vertices.size())
                __builtin_prefetch(&Vertices[column + 1][row]);
            if (next->Child)
                __builtin_prefetch(next->Child);
            __builtin_prefetch(&Times[column][row], 1);
        }

        // Left goes through the elevation link, but right is the node of the same row, whose own
        // link may lead to another row than this one.
        Vertex* neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
        if (v.Column > 0)
            neighbours[0] = v.LeftLink;
        if (v.Column < ColumnCount - 1)
            neighbours[1] = &Vertices[static_cast<size_t>(v.Column + 1)][static_cast<size_t>(v.Row)];
        if (v.Row > 0)
            neighbours[2] = &Vertices[static_cast<size_t>(v.Column)][static_cast<size_t>(v.Row - 1)];
        if (v.Row < RowCount - 1)
            neighbours[3] = &Vertices[static_cast<size_t>(v.Column)][static_cast<size_t>(v.Row + 1)];
        for (Vertex* n : neighbours) {
            if (!n || n->State == Known)
                continue;
            const double t = EikonalTimeSolverVNS(*n);
            if (n->State == Far) {
                n->Time = t;
                n->State = Trial;
                Heap.insert(*n);
            } else if (n->Time > t) {
                // A queued time only goes down. It is stored first because the new heap key is
                // built from the vertex.
                n->Time = t;
                Heap.decreaseKey(n->HeapHandle, *n);
            }
        }
    }
}

// Returns a candidate time and leaves v unchanged; storing it is up to the caller. It tries the
// second-order stencil in both directions, then the first-order one, then the better of the two
// one-sided steps.
double Eikonal2DPropogatorVNS::EikonalTimeSolverVNS(const Vertex& v)
{
    const double s = v.Slowness;
    const double g = GridSpacing;
    const double zv = v.Z;
    const Vertex* column = Vertices[static_cast<size_t>(v.Column)].data();

    // Vertical neighbour: the earlier one, the one above on a tie. The comparison is as good as
    // a coin toss, so it picks the step by arithmetic rather than by a branch.
    int32_t step = 0;
    // An end row has one vertical neighbour. Elsewhere the comparison gives 1 or 0, mapped to +1
    // or -1: 4.0 below and 5.0 above give step 1.
    if (v.Row == 0)
        step = 1;
    else if (v.Row == RowCount - 1)
        step = -1;
    else
        step = 2 * static_cast<int32_t>(column[v.Row + 1].Time < column[v.Row - 1].Time) - 1;
    const Vertex& n1 = column[v.Row + step];
    const double h1 = std::fabs(zv - n1.Z);
    const double T1 = n1.Time;
    const int32_t row2 = v.Row + 2 * step;
    const bool vertical2 = row2 >= 0 && row2 < RowCount && column[row2].State == Known;

    if (v.Column == 0 || !v.LeftLink)
        return T1 + s * h1;

    const Vertex& L = *v.LeftLink;
    const double dzL = zv - L.Z;
    // Keys are compared as bits, so a NaN matches itself while 0.0 and -0.0 differ, and a hit
    // gives the very value a new computation would.
    if (std::bit_cast<uint64_t>(dzL) != m_slant.dz || std::bit_cast<uint64_t>(g) != m_slant.g)
        m_slant = Slant::of(g, dzL);
    const double hL = m_slant.h;
    const double TL = L.Time;
    // A trial node is enough here, whereas the second vertical node must be known.
    const bool horizontal2 = v.Column >= 2 && L.LeftLink && L.LeftLink->State != Far;

    if (horizontal2 && vertical2) {
        const Vertex& n2 = column[row2];
        const double h2 = std::fabs(static_cast<double>(n1.Z) - n2.Z);
        double ah = 0.0, bh = 0.0, av = 0.0, bv = 0.0;
        // Only one distance goes in, so the second horizontal interval counts as long as the
        // first; the vertical pair uses its two measured distances.
        m_horizontalWeights.equalWeights(hL, TL, L.LeftLink->Time, ah, bh);
        m_verticalWeights.weights(h1, h2, T1, n2.Time, av, bv);
        // Takes the larger root t of (ah·t + bh)² + (av·t + bv)² = s². With ah = av = 0.1, bh = bv
        // = 0 and s = 0.1, A is 0.02, D is 0.0002 and t is about 0.707. A negative D has no real
        // root and falls through to first order.
        const double A = ah * ah + av * av;
        const double cross = av * bh - ah * bv;
        const double D = s * s * A - cross * cross;
        if (D >= 0.0) {
            ++SecondOrderCount;
            return (-(ah * bh + av * bv) + std::sqrt(D)) / A;
        }
    }

    if (std::bit_cast<uint64_t>(hL) != m_ratio.hL || std::bit_cast<uint64_t>(h1) != m_ratio.h1)
        m_ratio = Ratio::of(hL, h1);
    const Ratio& q = m_ratio;
    const double r = q.r;
    const double r2 = q.r2;
    // Tests the discriminant of (t - TL)² + r2·(t - T1)² = s²·hL². If a neighbour is still at
    // kFar, both sides overflow to infinity, the comparison is false and the one-sided minimum is
    // taken.
    const double lhs = q.twoR2 * T1 + 2.0 * TL;
    if (lhs * lhs > q.fourR2Plus1 * (r2 * T1 * T1 + TL * TL - s * s * hL * hL))
        return (r2 * T1 + r * std::sqrt(s * s * hL * hL * q.onePlusInverse - (TL - T1) * (TL - T1)) + TL) / q.onePlusR2;
    // Reached when the neighbour times lie too far apart for a common front: T1 = 0, TL = 5, both
    // distances 10 and s = 0.1 give min(1, 6) = 1.
    return std::min(T1 + s * h1, TL + s * hL);
}

// Each term as the update formula forms it, so that a kept term has the bits of a fresh one.
Eikonal2DPropogatorVNS::Slant Eikonal2DPropogatorVNS::Slant::of(double g, double dz)
{
    Slant t;
    t.g = std::bit_cast<uint64_t>(g);
    t.dz = std::bit_cast<uint64_t>(dz);
    t.h = std::sqrt(g * g + dz * dz);
    return t;
}

Eikonal2DPropogatorVNS::Ratio Eikonal2DPropogatorVNS::Ratio::of(double hL, double h1)
{
    Ratio t;
    t.hL = std::bit_cast<uint64_t>(hL);
    t.h1 = std::bit_cast<uint64_t>(h1);
    // hL = 50 and h1 = 25 give r = 2, r2 = 4, twoR2 = 8, fourR2Plus1 = 20, onePlusInverse = 1.25
    // and onePlusR2 = 5. A zero h1 makes r infinite or NaN, which fails the solver's comparison
    // and leads to the one-sided minimum.
    t.r = hL / h1;
    t.r2 = t.r * t.r;
    t.twoR2 = 2.0 * t.r2;
    t.fourR2Plus1 = 4.0 * (t.r2 + 1.0);
    t.onePlusInverse = 1.0 + 1.0 / t.r2;
    t.onePlusR2 = 1.0 + t.r2;
    return t;
}

// Computes the weights afresh on each call; the solver goes through its two weight caches instead.
void Eikonal2DPropogatorVNS::getWeights(double d1, double d2, double t1, double t2, double& a, double& b)
{
    stencilWeights(d1, d2, t1, t2, a, b);
}

} // namespace Velmora
