// The profile solver against a kept copy of its earlier form: the same start pattern, march and
// update, with the stencil weights from a fresh recursion at every update, each distance formed
// where it is used and the left links found by the plain walk. Every time field must match it
// byte for byte, with the iteration and second-order counts.

#include "VNS/Eikonal2DPropogatorVNS.h"
#include "VNS/FibHeap.h"
#include "VNS/StencilWeights.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// The recursion as the solvers ran it, times and all.
void referenceWeights(double d1, double d2, double t1, double t2, double& a, double& b)
{
    // Builds finite-difference weights for the first derivative at x = 0 from the nodes 0, d1 and
    // d2. c[j][0] is the weight of node j for the value and c[j][1] for the slope. With d1 = -10
    // and d2 = -20 the slope weights become 0.15, -0.2 and 0.05.
    const double x[3] = {0.0, d1, d2};
    double c[3][2] = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
    double c1 = 1.0;
    // The casts to float here and below are part of the result: for a distance that float cannot
    // hold exactly, such as 14.142135623730951, dropping them changes the bits.
    double c4 = static_cast<float>(x[0]);
    for (int i = 1; i < 3; ++i) {
        double c2 = 1.0;
        const double c5 = c4;
        c4 = static_cast<float>(x[i]);
        for (int j = 0; j < i; ++j) {
            const double c3 = static_cast<float>(x[i] - x[j]);
            c2 *= c3;
            // The new node's weights come from node i - 1 as it stood in the previous round, so
            // they must be formed before the two lines below overwrite that row.
            if (j == i - 1) {
                c[i][1] = c1 * (c[i - 1][0] - c5 * c[i - 1][1]) / c2;
                c[i][0] = -c1 * c5 * c[i - 1][0] / c2;
            }
            // The slope weight is updated first because it needs the old value weight c[j][0].
            c[j][1] = (c4 * c[j][1] - c[j][0]) / c3;
            c[j][0] = c4 * c[j][0] / c3;
        }
        c1 = c2;
    }
    // The time at node 0 is the unknown, so its weight is returned apart: the slope is a * T + b,
    // with both known times folded into b.
    a = c[0][1];
    b = c[1][1] * t1 + c[2][1] * t2;
}

// State runs from 2 (not reached) through 1 (in the heap) to 0 (final). Time starts at the largest
// double so that an unreached neighbour loses each comparison for the earlier one.
struct RefVertex {
    int32_t State = 2;
    double Time = std::numeric_limits<double>::max();
    double Slowness = 0.0;
    int32_t Column = 0;
    int32_t Row = 0;
    RefVertex* LeftLink = nullptr;
    FibHeap<RefVertex>::FibNode* HeapHandle = nullptr;
};

// fireShot builds the vertices and left links, start sets the times around the shot and queues
// their neighbours, and march empties the heap, calling update for each neighbour it touches. The
// vertices in m_v hold the working state; heap nodes hold copies that lead back through Column and
// Row.
class ReferenceSolver {
public:
    // fireShot does not reset the two counters, so a second shot on the same object would add to
    // them.
    int32_t IterationCount = 0;
    int32_t SecondOrderCount = 0;

    void fireShot(float** z, float** slowness, float** times, double spacing, int columns, int rows, float shot)
    {
        m_z = z;
        m_times = times;
        m_columns = columns;
        m_rows = rows;
        // The spacing is cut to a whole number: 12.7 would be used as 12.
        m_spacing = static_cast<int32_t>(spacing);
        // All vertices are allocated before any link is taken, because LeftLink points into these
        // vectors and a later resize would leave it dangling.
        m_v.assign(static_cast<size_t>(columns), std::vector<RefVertex>(static_cast<size_t>(rows)));
        for (int32_t c = 0; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r) {
                RefVertex& v = m_v[c][r];
                v.Slowness = slowness[c][r];
                v.Column = c;
                v.Row = r;
            }
        // Links each node to the nearest one in the column to its left, walking up from the bottom
        // row while the distance shrinks. With left elevations 0, -10, -20 and a node at -12, the
        // distances are 8, 2, 12 and row 1 wins.
        for (int32_t c = 1; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r) {
                int32_t best = rows - 1;
                double bestDistance = std::fabs(static_cast<double>(z[c - 1][best]) - z[c][r]);
                for (int32_t q = rows - 2; q >= 0; --q) {
                    const double d = std::fabs(static_cast<double>(z[c - 1][q]) - z[c][r]);
                    // A tie also ends the walk and keeps the lower row. Coming from below, the
                    // walk therefore stops at a repeated elevation even when a closer node lies
                    // above it.
                    if (!(d < bestDistance))
                        break;
                    best = q;
                    bestDistance = d;
                }
                m_v[c][r].LeftLink = &m_v[c - 1][best];
            }
        start(shot);
        march();
    }

private:
    float** m_z = nullptr;
    float** m_times = nullptr;
    int32_t m_columns = 0, m_rows = 0, m_spacing = 0;
    std::vector<std::vector<RefVertex>> m_v;
    FibHeap<RefVertex> m_heap;

    bool inside(int32_t c, int32_t r) const { return c >= 0 && c < m_columns && r >= 0 && r < m_rows; }

    // The time goes to the output as float, while the vertex keeps the double that later updates
    // compute with.
    void known(int32_t c, int32_t r, double t)
    {
        if (!inside(c, r))
            return;
        m_v[c][r].State = 0;
        m_v[c][r].Time = t;
        m_times[c][r] = static_cast<float>(t);
    }

    void trial(int32_t c, int32_t r)
    {
        if (!inside(c, r))
            return;
        // The time must be set before the insert, since the heap orders by it. Update reads
        // neighbouring times, so known nodes must be in place first, and an earlier trial can
        // affect a later one.
        RefVertex& v = m_v[c][r];
        v.Time = update(v);
        v.State = 1;
        m_heap.insert(v);
    }

    void start(float shotElevation)
    {
        float** z = m_z;
        const double shot = shotElevation;
        int32_t i0 = 0;
        double distance = std::fabs(shot - z[0][0]);
        // Finds the row of column 0 nearest to the shot, going down while the distance shrinks.
        // This reads row 1 unconditionally, so at least two rows are required. A shot at -87.5
        // over rows 10 apart gives i0 = 9, at distance 2.5.
        if (std::fabs(shot - z[0][1]) < distance) {
            for (int32_t r = 1; r < m_rows; ++r) {
                const double d = std::fabs(shot - z[0][r]);
                if (!(d < distance))
                    break;
                i0 = r;
                distance = d;
            }
        }
        const double g2 = static_cast<double>(m_spacing * m_spacing);
        // Start times are straight-line distances multiplied by the slowness of the target node,
        // not of the shot point.
        auto vertical = [&](int32_t row) { return std::fabs(shot - z[0][row]) * m_v[0][row].Slowness; };
        auto slanted = [&](int32_t row) {
            const double dz = shot - z[1][row];
            return std::sqrt(dz * dz + g2) * m_v[1][row].Slowness;
        };
        known(0, i0, vertical(i0));
        // Elevation falls as the row grows, so here the shot lies between i0 and i0 + 1; a shot
        // above the top row is also handled with the first cell. For the shot at -87.5, row 9 lies
        // at -90, so the other branch takes rows 8 and 9.
        if (z[0][i0] >= shot || i0 == 0) {
            // The check inside known would come too late: the argument reads row i0 + 1 before the
            // call is made.
            if (inside(0, i0 + 1))
                known(0, i0 + 1, vertical(i0 + 1));
            known(1, i0, slanted(i0));
            if (inside(1, i0 + 1))
                known(1, i0 + 1, slanted(i0 + 1));
            trial(0, i0 + 2);
            trial(1, i0 + 2);
            trial(2, i0);
            trial(2, i0 + 1);
        } else {
            // Row i0 - 1 exists because i0 == 0 was taken by the other branch.
            known(0, i0 - 1, vertical(i0 - 1));
            known(1, i0 - 1, slanted(i0 - 1));
            known(1, i0, slanted(i0));
            // The order of these calls matters: it decides which trial times the later updates see
            // and in what order nodes enter the heap.
            trial(2, i0 - 1);
            trial(2, i0);
            trial(0, i0 + 1);
            trial(1, i0 + 1);
        }
    }

    void march()
    {
        while (!m_heap.empty()) {
            // The popped item is a copy from the heap node. The vertex in m_v is the one to
            // finalise, and its handle is cleared because the node has left the heap.
            const RefVertex item = m_heap.extractMin();
            ++IterationCount;
            RefVertex& v = m_v[item.Column][item.Row];
            v.HeapHandle = nullptr;
            v.State = 0;
            m_times[v.Column][v.Row] = static_cast<float>(v.Time);
            RefVertex* neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
            // The left neighbour is the linked vertex, possibly in another row, while the right
            // one is taken from the same row. The sequence left, right, up, down sets the
            // insertion order and with it the outcome of ties.
            if (v.Column > 0)
                neighbours[0] = v.LeftLink;
            if (v.Column < m_columns - 1)
                neighbours[1] = &m_v[v.Column + 1][v.Row];
            if (v.Row > 0)
                neighbours[2] = &m_v[v.Column][v.Row - 1];
            if (v.Row < m_rows - 1)
                neighbours[3] = &m_v[v.Column][v.Row + 1];
            for (RefVertex* n : neighbours) {
                if (!n || n->State == 0)
                    continue;
                // Runs even when the result is then rejected, so SecondOrderCount counts
                // evaluations, not accepted times.
                const double t = update(*n);
                if (n->State == 2) {
                    n->Time = t;
                    n->State = 1;
                    m_heap.insert(*n);
                } else if (n->Time > t) {
                    // The vertex takes the new time first because it is passed as the replacement
                    // item. A NaN time never gets here, as the comparison above is false for it.
                    n->Time = t;
                    m_heap.decreaseKey(n->HeapHandle, *n);
                }
            }
        }
    }

    double update(const RefVertex& v)
    {
        float** z = m_z;
        const double s = v.Slowness;
        const double g = m_spacing;
        const double zv = z[v.Column][v.Row];
        // The vertical stencil goes towards the earlier of the two neighbours, and upwards when
        // they tie. The top and bottom rows have only one side to use.
        int32_t step = 0;
        if (v.Row == 0)
            step = 1;
        else if (v.Row == m_rows - 1)
            step = -1;
        else
            step = m_v[v.Column][v.Row + 1].Time < m_v[v.Column][v.Row - 1].Time ? 1 : -1;
        const RefVertex& n1 = m_v[v.Column][v.Row + step];
        const double h1 = std::fabs(zv - z[v.Column][n1.Row]);
        const double T1 = n1.Time;
        const int32_t row2 = v.Row + 2 * step;
        // The second vertical node must be final, whereas the second left node further down may
        // still be in the heap.
        const bool vertical2 = row2 >= 0 && row2 < m_rows && m_v[v.Column][row2].State == 0;
        if (v.Column == 0 || !v.LeftLink)
            return T1 + s * h1;
        const RefVertex& L = *v.LeftLink;
        const double dzL = zv - z[L.Column][L.Row];
        const double hL = std::sqrt(g * g + dzL * dzL);
        const double TL = L.Time;
        const bool horizontal2 = v.Column >= 2 && L.LeftLink && L.LeftLink->State != 2;
        if (horizontal2 && vertical2) {
            const RefVertex& n2 = m_v[v.Column][row2];
            const double h2 = std::fabs(static_cast<double>(z[v.Column][n1.Row]) - z[v.Column][n2.Row]);
            double ah = 0.0, bh = 0.0, av = 0.0, bv = 0.0;
            // The second left node is taken to lie at twice hL whatever its elevation; the
            // vertical pair uses its real intervals.
            referenceWeights(-hL, -2.0 * hL, TL, L.LeftLink->Time, ah, bh);
            referenceWeights(-h1, -(h1 + h2), T1, n2.Time, av, bv);
            // Solves (ah T + bh)² + (av T + bv)² = s² for the later root, D being the reduced
            // discriminant. With all intervals 10, known times 0 and s = 0.1, A is 0.045, D is
            // 0.00045 and T is about 0.471.
            const double A = ah * ah + av * av;
            const double cross = av * bh - ah * bv;
            const double D = s * s * A - cross * cross;
            // A negative or NaN D drops through to the first-order form and is not counted.
            if (D >= 0.0) {
                ++SecondOrderCount;
                return (-(ah * bh + av * bv) + std::sqrt(D)) / A;
            }
        }
        // First-order form of the same equation, scaled by hL². With hL = h1 = 10, s = 0.1 and
        // both times 0, the result is about 0.707.
        const double r = hL / h1;
        const double r2 = r * r;
        const double lhs = 2.0 * r2 * T1 + 2.0 * TL;
        // False when the two times differ too much for a common front, or when a term is NaN. With
        // T1 = 0, TL = 5 and s * hL = 1 it compares 100 with 192, and the time becomes min(1, 6) =
        // 1.
        if (lhs * lhs > 4.0 * (r2 + 1.0) * (r2 * T1 * T1 + TL * TL - s * s * hL * hL))
            return (r2 * T1 + r * std::sqrt(s * s * hL * hL * (1.0 + 1.0 / r2) - (TL - T1) * (TL - T1)) + TL) / (1.0 + r2);
        return std::min(T1 + s * h1, TL + s * hL);
    }
};

enum class Slowness { Constant, Layered, Contrast };

// A profile of columns × rows nodes: flat columns at interval dz, or (uneven) each column with
// its own top, node intervals of several sizes and one repeated elevation.
struct Profile {
    int columns, rows;
    std::vector<std::vector<float>> z, s;
    // Column pointers into z and s. They refer to this object's own buffers, so a copied Profile
    // would still point into its source.
    std::vector<float*> zr, sr;

    Profile(int columns_, int rows_, double dz, bool uneven, Slowness kind) : columns(columns_), rows(rows_)
    {
        z.assign(columns, std::vector<float>(rows));
        s = z;
        for (int c = 0; c < columns; ++c) {
            float at = uneven ? static_cast<float>(2.0 * dz * std::sin(0.25 * c)) : 0.0f;
            for (int r = 0; r < rows; ++r) {
                z[c][r] = at;
                // Nominal depth, so layers follow row numbers even in uneven columns. With 45 rows
                // at 10, rows 0 to 14 are slow.
                const double depth = r * dz;
                switch (kind) {
                case Slowness::Constant:
                    s[c][r] = 1.0f / 1500.0f;
                    break;
                case Slowness::Layered:
                    s[c][r] = depth < rows * dz / 3 ? 1.0f / 800.0f : 1.0f / 2400.0f;
                    break;
                case Slowness::Contrast:
                    // Blocks 40 times slower than the ground around them.
                    s[c][r] = ((c / 5 + r / 4) % 3 == 0) ? 1.0f / 100.0f : 1.0f / 4000.0f;
                    break;
                }
                // Uneven intervals run from 0.6 to 1.4 times dz. The elevation is accumulated in
                // float, so both solvers receive its rounding too.
                at -= static_cast<float>(uneven ? dz * (0.6 + 0.1 * ((c * 7 + r * 3) % 9)) : dz);
            }
            // Done after the column is complete, so only this row moves. For 60 by 45 nodes, row
            // 22 of column 30 takes the elevation of row 21.
            if (uneven && c == columns / 2)
                z[c][rows / 2] = z[c][rows / 2 - 1];
        }
        for (int c = 0; c < columns; ++c) {
            zr.push_back(z[c].data());
            sr.push_back(s[c].data());
        }
    }
};

std::vector<std::vector<float>> blank(const Profile& p)
{
    // A node that neither solver writes keeps -1 in both fields; one written by a single solver
    // shows as a difference.
    return std::vector<std::vector<float>>(p.columns, std::vector<float>(p.rows, -1.0f));
}

std::vector<float*> rowsOf(std::vector<std::vector<float>>& t)
{
    // The pointers stay valid only while t lives and its columns are not resized.
    std::vector<float*> rows;
    for (auto& column : t)
        rows.push_back(column.data());
    return rows;
}

bool sameBytes(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    // Comparing bytes lets NaN times with equal bits match and tells 0 from -0, neither of which
    // == would do.
    for (size_t c = 0; c < a.size(); ++c)
        if (std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
            return false;
    return true;
}

} // namespace

TEST(ProfileSolverReference, TimeFieldsMatchTheKeptSolverByteForByte)
{
    struct Case {
        const char* name;
        int columns, rows;
        double spacing, dz;
        bool uneven;
        Slowness slowness;
        float shot;
    };
    const Case cases[] = {
        {"constant", 60, 45, 10.0, 10.0, false, Slowness::Constant, 0.0f},
        {"constant, shot below the top", 60, 45, 10.0, 10.0, false, Slowness::Constant, -87.5f},
        {"layered", 60, 45, 10.0, 10.0, false, Slowness::Layered, 0.0f},
        {"strong contrast", 60, 45, 10.0, 10.0, false, Slowness::Contrast, 0.0f},
        {"one-unit intervals", 50, 50, 1.0, 1.0, false, Slowness::Layered, 0.0f},
        {"one-unit intervals, contrast", 50, 50, 1.0, 1.0, true, Slowness::Contrast, -3.0f},
        {"uneven, constant", 60, 45, 10.0, 10.0, true, Slowness::Constant, 0.0f},
        {"uneven, layered", 60, 45, 10.0, 8.0, true, Slowness::Layered, -40.0f},
        {"uneven, contrast", 60, 45, 12.0, 10.0, true, Slowness::Contrast, 0.0f},
        {"three by three", 3, 3, 10.0, 10.0, false, Slowness::Layered, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile p(c.columns, c.rows, c.dz, c.uneven, c.slowness);
        auto want = blank(p);
        auto got = blank(p);
        auto wantRows = rowsOf(want);
        auto gotRows = rowsOf(got);
        ReferenceSolver reference;
        Eikonal2DPropogatorVNS solver;
        // p is const, so its pointer vectors are copied to obtain the float** that fireShot takes.
        // The copies still lead to the same floats, so both solvers read identical input.
        auto zr = p.zr;
        auto sr = p.sr;
        // A repeated elevation makes NaN times below it; the solver reports nothing of them.
        QuandorTest::capture([&] {
            reference.fireShot(zr.data(), sr.data(), wantRows.data(), c.spacing, c.columns, c.rows, c.shot);
            solver.fireShot(zr.data(), sr.data(), gotRows.data(), c.spacing, c.columns, c.rows, c.shot);
        });
        EXPECT_TRUE(sameBytes(got, want));
        EXPECT_EQ(solver.IterationCount, reference.IterationCount);
        EXPECT_EQ(solver.SecondOrderCount, reference.SecondOrderCount);
        // Shows that the larger cases really reach the second-order branch; equal counts alone
        // could both be zero.
        if (c.columns > 3) {
            EXPECT_GT(solver.SecondOrderCount, 0);
        }
    }
}

TEST(ProfileSolverReference, KeptWeightsHaveTheBitsOfAFreshRecursion)
{
    // Pairs as the solver meets them (equal, unequal, one unit, tiny, huge, zero, signed zero,
    // infinite and NaN), asked for in an order that both repeats and changes pairs, so that kept
    // and recomputed sets are both compared.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double pairs[][2] = {{10.0, 10.0}, {10.0, 10.0}, {10.0, 7.5},  {7.5, 10.0},   {1.0, 1.0},  {1.0, 1.0},
                               {1e-30, 3.0}, {3.0, 1e-30}, {1e30, 1e30}, {0.0, 10.0},   {-0.0, 10.0}, {10.0, 0.0},
                               {10.0, -0.0}, {0.0, 0.0},   {inf, 1.0},   {1.0, nan},    {nan, 1.0},  {0.1, 0.2},
                               {0.1, 0.2},   {14.142135623730951, 14.142135623730951}, {3e38, 3e38}, {10.0, 10.0}};
    // Separate caches, so that each sees an unbroken run of one kind of request and its repeats
    // follow directly on each other.
    StencilWeightCache unequal, equal;
    const auto same = [](double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); };
    int n = 0;
    for (const auto& pair : pairs) {
        const double h = pair[0], g = pair[1];
        // The times change with every pair, so for a repeated pair the kept weights must still be
        // combined with the new times.
        const double t1 = 3.0 + n, t2 = 1.0 + 0.5 * n;
        ++n;
        double a = 0, b = 0, ra = 0, rb = 0;
        unequal.weights(h, g, t1, t2, a, b);
        // Spells out what weights(h, g) stands for: nodes at -h and -(h + g), g being the second
        // interval and not a distance from the origin.
        referenceWeights(-h, -(h + g), t1, t2, ra, rb);
        EXPECT_TRUE(same(a, ra) && same(b, rb)) << h << " " << g << ": " << a << " " << b << " / " << ra << " " << rb;
        stencilWeights(-h, -(h + g), t1, t2, a, b);
        EXPECT_TRUE(same(a, ra) && same(b, rb)) << h << " " << g;
        equal.equalWeights(h, t1, t2, a, b);
        referenceWeights(-h, -2.0 * h, t1, t2, ra, rb);
        EXPECT_TRUE(same(a, ra) && same(b, rb)) << h << ": " << a << " " << b << " / " << ra << " " << rb;
    }
}
