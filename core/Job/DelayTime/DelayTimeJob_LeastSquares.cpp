/*
 * Fits the delay times and velocities in the shot and station tables to picked times by damped,
 * robustly weighted least squares. The constructor cuts the picks into blocks of fixed size.
 * solveStep linearises the picks about the tables' present values, weights them, solves with LSQR
 * and leaves the change in m_step; applyStep adds a fraction of that to the tables, and measure
 * gives the misfit of what they hold. m_coefficient, m_weight and m_u carry the linear system
 * between the stages, so linearise, medianAbsolute and weigh run in that order. Sums over picks
 * are kept per block or in integers, so the thread count does not change them.
 */
#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"

#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_FixedPoint.h"
#include "Job/DelayTime/DelayTimeJob_Pool.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DT_Strings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

// Where LSQR stops: the normal equations' residual, relative to ‖A‖ ‖r‖, below this.
constexpr double kTolerance = 1e-6;
// A small damping of the scaled unknowns: the steps stay finite where the picks leave a
// combination free (a shot's and a station's delay time trade against each other).
constexpr double kDamping = 1e-4;
// The residuals' median absolute value times this estimates their standard deviation.
constexpr double kMedianToScale = 1.4826;
// A pick's weight is kept as the square root of its weight in steps of 1 / 65535: 0 marks a pick
// left out, 65535 full weight.
constexpr uint16_t kFullWeight = 65535;
// A stored weight times this is the root of the pick's weight: 32768 gives about 0.5, a weight of
// about 0.25.
constexpr double kWeightStep = 1.0 / kFullWeight;

// A row's value counts as solved above this (no value is −9999).
inline bool solved(float value)
{
    // A NaN compares false here and so counts as unsolved too.
    return value > -1000.0f;
}

// Huber's weight: full up to the threshold, then falling as 1 / |e|, so a far pick's pull on the
// fit stays constant instead of growing. With a threshold of 10, a residual of 40 gets 10 / 40 =
// 0.25.
inline double huberWeight(double e, double threshold)
{
    const double a = std::fabs(e);
    return a <= threshold ? 1.0 : threshold / a;
}

// The loss that goes with huberWeight: quadratic up to the threshold and linear beyond, the two
// parts meeting at half the threshold squared. With a threshold of 10, a residual of 40 costs 10 ·
// (40 − 5) = 350 instead of 800.
inline double huberLoss(double e, double threshold)
{
    const double a = std::fabs(e);
    return a <= threshold ? 0.5 * e * e : threshold * (a - 0.5 * threshold);
}

} // namespace

// The nodes a row takes its velocity correction from: up to four, with weights summing to 1.
struct DelayTimeJob_LeastSquares::Weights {
    // Nodes along easting and northing. A 1 by 1 grid means one velocity correction shared by the
    // whole branch.
    int32_t nx = 1, ny = 1;
    // Row r owns entries 4r to 4r + 3. A node's number is its easting index times ny plus its
    // northing index.
    std::vector<int32_t> shotNode, stationNode;  // 4 a row, −1: none
    std::vector<float> shotWeight, stationWeight; // 4 a row
};

DelayTimeJob_LeastSquares::DelayTimeJob_LeastSquares(DelayTimeJob_Pool& pool, DT_TableWrapper_Merge& shots,
                                                     DT_TableWrapper_Merge& stations, int32_t branchCount,
                                                     std::vector<Slice> slices, int64_t blockPicks)
    : m_pool(pool), m_shots(shots), m_stations(stations),
      m_branchCount(std::max(0, std::min({branchCount, shots.m_branchCount, stations.m_branchCount}))),
      m_shotRows(std::max(0, shots.m_rowCount)), m_stationRows(std::max(0, stations.m_rowCount)),
      m_slices(std::move(slices)), m_blockPicks(std::max<int64_t>(1, blockPicks))
{
    // Branches count from 1 in this class, so entry 0 is spare. A radius of 0 gives the branch a
    // single node (prepWeights).
    m_radius.assign(static_cast<size_t>(m_branchCount) + 1, 0.0);
    m_coefficient.resize(m_slices.size());
    m_weight.resize(m_slices.size());
    m_u.resize(m_slices.size());
    // The blocks cut the slices' picks, taken one slice after the other, every m_blockPicks:
    // where the caller's slices end does not change them.
    std::vector<Segment> block;
    int64_t inBlock = 0;
    for (size_t k = 0; k < m_slices.size(); ++k) {
        Slice& s = m_slices[k];
        // The columns are cut to the shortest one, so one pick index is valid in all five and in
        // the three work arrays made below.
        const auto n = static_cast<int64_t>(std::min({s.s.size(), s.r.size(), s.b.size(), s.x.size(), s.t.size()}));
        for (auto* column : {&s.s, &s.r})
            column->resize(static_cast<size_t>(n));
        s.b.resize(static_cast<size_t>(n));
        s.x.resize(static_cast<size_t>(n));
        s.t.resize(static_cast<size_t>(n));
        m_coefficient[k].assign(static_cast<size_t>(n), 0.0f);
        // Weight 0 leaves a pick out, so no pick takes part in a sum over weights until linearise
        // has run.
        m_weight[k].assign(static_cast<size_t>(n), 0);
        m_u[k].assign(static_cast<size_t>(n), 0.0f);
        m_picks += n;
        for (int64_t at = 0; at < n;) {
            // With blocks of 100 picks and slices of 150 and 80, the blocks are slice 0's 0–99,
            // then its 100–149 with slice 1's 0–49, then slice 1's 50–79. m_blockPicks is at least
            // 1: at 0, take would be 0 and this loop would not end.
            const int64_t take = std::min(n - at, m_blockPicks - inBlock);
            block.push_back({static_cast<int32_t>(k), at, at + take});
            at += take;
            inBlock += take;
            if (inBlock == m_blockPicks) {
                m_blocks.push_back(std::move(block));
                block.clear();
                inBlock = 0;
            }
        }
    }
    // The last block may be short; it is kept only if it holds picks.
    if (!block.empty())
        m_blocks.push_back(std::move(block));
    m_blockSums.assign(m_blocks.size(), 0.0);
}

// Defined here because Weights is complete only in this file, and destroying m_weights needs the
// complete type.
DelayTimeJob_LeastSquares::~DelayTimeJob_LeastSquares() = default;

// Stores the smoothing radius, which becomes the node spacing of the branch's grid. solveStep
// builds the grids only while m_weights is empty, so a radius has to be set before the first solve
// to shape them. Branches out of range are ignored.
void DelayTimeJob_LeastSquares::setRadius(int32_t branch, double radius)
{
    if (branch >= 1 && branch <= m_branchCount)
        m_radius[static_cast<size_t>(branch)] = radius;
}

int64_t DelayTimeJob_LeastSquares::rowSlots() const
{
    return static_cast<int64_t>(m_branchCount) * 2 * (m_shotRows + m_stationRows);
}

// Row sums per branch: shot delay times, station delay times, shot velocities, station velocities.
int64_t DelayTimeJob_LeastSquares::dShot(int32_t b, int64_t row) const
{
    // With 3 shots and 2 stations a branch takes 10 slots: 0–2 shot delay times, 3–4 station delay
    // times, 5–7 shot velocities and 8–9 station velocities; branch 2 starts at 10. The three
    // functions below each build on the one before, so a change of order here moves them all.
    return (b - 1) * 2 * (m_shotRows + m_stationRows) + row;
}
int64_t DelayTimeJob_LeastSquares::dStation(int32_t b, int64_t row) const
{
    return dShot(b, m_shotRows) + row;
}
int64_t DelayTimeJob_LeastSquares::vShot(int32_t b, int64_t row) const
{
    return dStation(b, m_stationRows) + row;
}
int64_t DelayTimeJob_LeastSquares::vStation(int32_t b, int64_t row) const
{
    return vShot(b, m_shotRows) + row;
}

// As many threads as the caller has workers (it hands over a slice each), no more than blocks,
// each with a block's picks at least: fewer would not pay for waking it.
int32_t DelayTimeJob_LeastSquares::threadCount() const
{
    // At least 1 even without blocks: eachBlock divides the blocks by this number.
    return std::max(1, std::min({static_cast<int32_t>(m_blocks.size()), static_cast<int32_t>(m_slices.size()),
                                 BoundedRunner::capFor(m_picks, m_blockPicks)}));
}

// Thread t takes the t-th of `threads` runs of consecutive blocks: its picks then lie in few
// shots and stations of a merge whose traces come shot by shot or station by station, which
// keeps its row sums small (rowSums).
template <class Body>
void DelayTimeJob_LeastSquares::eachBlock(Body&& body)
{
    // The bounds blocks · t / threads leave no gap and no overlap: 10 blocks on 4 threads give
    // 0–1, 2–4, 5–6 and 7–9. A block stays whole on one thread and its segments come in order, so
    // a body may add to an entry of its block k, or of its thread t, without a lock.
    const auto blocks = static_cast<int64_t>(m_blocks.size());
    const int32_t threads = threadCount();
    m_pool.run(threads, [&](int32_t t) {
        for (int64_t k = blocks * t / threads; k < blocks * (t + 1) / threads; ++k)
            for (const Segment& g : m_blocks[static_cast<size_t>(k)])
                body(static_cast<int32_t>(k), t, g);
    });
}

// Finds for each thread the half-open ranges of shot and station rows its blocks touch. Picks of
// weight 0 are looked at too, so the ranges still hold when a later linearisation uses other
// picks. rowSums has to split the blocks by the same formula as eachBlock, or a pick would fall
// outside its thread's window and be added out of bounds.
void DelayTimeJob_LeastSquares::prepWindows(int32_t threads)
{
    // The blocks, and so each thread's rows, stay as they are for the solver's life.
    if (m_windows.size() == static_cast<size_t>(threads))
        return;
    std::vector<Window> windows(static_cast<size_t>(threads));
    // char rather than bool: std::vector<bool> packs its flags together, and threads setting
    // neighbouring flags would race.
    std::vector<char> any(static_cast<size_t>(threads), 0);
    eachBlock([&](int32_t, int32_t t, const Segment& g) {
        const Slice& s = m_slices[static_cast<size_t>(g.slice)];
        Window& w = windows[static_cast<size_t>(t)];
        for (int64_t i = g.begin; i < g.end; ++i) {
            const int64_t shot = s.s[static_cast<size_t>(i)], station = s.r[static_cast<size_t>(i)];
            if (!any[static_cast<size_t>(t)]) {
                // The first pick sets the window outright, so the starting bounds do not enter the
                // minima and maxima. Shot 7 with station 40 gives 7–8 and 40–41; a next pick at
                // shot 5 and station 42 widens them to 5–8 and 40–43, the upper ends excluded.
                w = {shot, shot + 1, station, station + 1};
                any[static_cast<size_t>(t)] = 1;
                continue;
            }
            w.shotLo = std::min(w.shotLo, shot);
            w.shotHi = std::max(w.shotHi, shot + 1);
            w.stationLo = std::min(w.stationLo, station);
            w.stationHi = std::max(w.stationHi, station + 1);
        }
    });
    m_windows = std::move(windows);
}

// Lays a regular grid of nodes over the survey for each branch and gives each row bilinear weights
// on the nodes around it. The velocity unknowns sit on the nodes, so neighbouring rows move
// together and the radius sets how smooth the correction is. This also fixes the order of the
// unknowns.
void DelayTimeJob_LeastSquares::prepWeights()
{
    m_weights.assign(static_cast<size_t>(m_branchCount) + 1, Weights());
    m_nodeBase.assign(static_cast<size_t>(m_branchCount) + 2, 0);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    // One bounding box over shots and stations together: both tables take their corrections from
    // the same nodes. A row with a coordinate that is not finite would spoil the box and is passed
    // over.
    for (const DT_TableWrapper_Merge* w : {&m_shots, &m_stations})
        for (int32_t r = 0; r < w->m_rowCount; ++r) {
            const double x = w->m_easting[r], y = w->m_northing[r];
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            minX = any ? std::min(minX, x) : x;
            maxX = any ? std::max(maxX, x) : x;
            minY = any ? std::min(minY, y) : y;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
    // Each branch's unknowns are its shot delay times, its station delay times, then its nodes,
    // and m_nodeBase points at the nodes. With 3 shots, 2 stations and 4 nodes a branch, branch 1
    // takes 0–8 with its nodes from 5, and branch 2 starts at 9 with its nodes from 14.
    int64_t base = 0;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        Weights& g = m_weights[static_cast<size_t>(b)];
        double h = m_radius[static_cast<size_t>(b)];
        // An axis shorter than the smoothing window has one node; a grid of more than about a
        // million nodes would come from a radius far below the survey's spacing.
        const auto nodesAlong = [&](double extent) -> int32_t {
            // Written as negations so that a NaN also ends in one node. With h = 300, an extent of
            // 500 gets one node and an extent of 1000 gets ceil(3.33) + 1 = 5, reaching from 0 to
            // 1200.
            if (!(h > 0) || !(extent >= 2 * h))
                return 1;
            return static_cast<int32_t>(std::ceil(extent / h)) + 1;
        };
        // Doubling ends because an axis falls to one node once 2h exceeds its extent. The lambdas
        // hold h by reference, so the weights below use the widened spacing as well.
        while (static_cast<int64_t>(nodesAlong(maxX - minX)) * nodesAlong(maxY - minY) > 1000000)
            h *= 2;
        g.nx = nodesAlong(maxX - minX);
        g.ny = nodesAlong(maxY - minY);
        const auto fill = [&](const DT_TableWrapper_Merge& w, std::vector<int32_t>& node, std::vector<float>& weight) {
            const auto rows = static_cast<size_t>(std::max(0, w.m_rowCount));
            node.assign(4 * rows, -1);
            weight.assign(4 * rows, 0.0f);
            for (size_t r = 0; r < rows; ++r) {
                // Node 0 at full weight is the start on both axes. It stays so on an axis of one
                // node, and for a coordinate that is not finite, which keeps the row's weights
                // summing to 1.
                int32_t ix[2] = {0, 0}, iy[2] = {0, 0};
                double fx[2] = {1, 0}, fy[2] = {1, 0};
                const auto axis = [&](double at, double low, int32_t n, int32_t* i, double* f) {
                    if (n <= 1 || !std::isfinite(at))
                        return;
                    // With h = 300, a row 450 from the low edge has u = 1.5 and takes half of node
                    // 1 and half of node 2. The clamp matters for a row with one finite
                    // coordinate: it was left out of the bounding box and may lie beyond it.
                    const double u = std::clamp((at - low) / h, 0.0, static_cast<double>(n - 1));
                    // A row exactly on the last node would otherwise take k = n − 1 and reach for
                    // a node past the end; here it gets k = n − 2 with all the weight on k + 1.
                    const int32_t k = std::min(static_cast<int32_t>(u), n - 2);
                    i[0] = k;
                    i[1] = k + 1;
                    f[1] = u - k;
                    f[0] = 1 - f[1];
                };
                axis(w.m_easting[r], minX, g.nx, ix, fx);
                axis(w.m_northing[r], minY, g.ny, iy, fy);
                for (int a = 0; a < 2; ++a)
                    for (int c = 0; c < 2; ++c) {
                        const double f = fx[a] * fy[c];
                        // Nodes of zero weight keep −1, which the loops over a row's four entries
                        // skip.
                        if (f <= 0)
                            continue;
                        node[4 * r + 2 * a + c] = ix[a] * g.ny + iy[c];
                        weight[4 * r + 2 * a + c] = static_cast<float>(f);
                    }
            }
        };
        fill(m_shots, g.shotNode, g.shotWeight);
        fill(m_stations, g.stationNode, g.stationWeight);
        m_nodeBase[static_cast<size_t>(b)] = base + m_shotRows + m_stationRows;
        base += m_shotRows + m_stationRows + static_cast<int64_t>(g.nx) * g.ny;
    }
    m_unknowns = base;
}


// Asks term for a delay-time share d and a velocity share v of each pick with a weight, and adds d
// to the pick's shot and station delay-time rows and v to their velocity rows. The sizes of d and
// v must stay within boundD and boundV, from which the fixed-point scales are taken. Threads first
// sum into partials of their own, then a second parallel pass merges these into out, laid out as
// dShot to vStation describe.
template <class Term>
void DelayTimeJob_LeastSquares::rowSums(std::vector<double>& out, double boundD, double boundV, Term&& term)
{
    const int64_t slots = rowSlots();
    const int32_t threads = threadCount();
    // A step of the fixed point such that no sum of all the picks' terms reaches 2^62.
    const auto scaleFor = [&](double bound) { return DelayTimeJob_FixedPoint::scaleFor(m_picks, bound); };
    const double scaleD = scaleFor(boundD), scaleV = scaleFor(boundV);
    // Each thread sums into the rows its picks reach only, shots and stations apart: its part of
    // a merge whose traces come in order is a small share of the rows, not all of them.
    prepWindows(threads);
    // The partials keep their storage from call to call, since LSQR comes here in each iteration;
    // assign below zeroes the part in use.
    if (m_partial.size() < static_cast<size_t>(threads))
        m_partial.resize(static_cast<size_t>(threads));
    m_pool.run(threads, [&](int32_t t) {
        const Window& w = m_windows[static_cast<size_t>(t)];
        const int64_t shotSpan = w.shotHi - w.shotLo, stationSpan = w.stationHi - w.stationLo;
        const int64_t perBranch = 2 * (shotSpan + stationSpan);
        std::vector<int64_t>& partial = m_partial[static_cast<size_t>(t)];
        partial.assign(static_cast<size_t>(m_branchCount * perBranch), 0);
        int64_t* const p = partial.data();
        const int64_t blocks = static_cast<int64_t>(m_blocks.size());
        for (int64_t k = blocks * t / threads; k < blocks * (t + 1) / threads; ++k)
            for (const Segment& g : m_blocks[static_cast<size_t>(k)]) {
                const Slice& s = m_slices[static_cast<size_t>(g.slice)];
                const uint16_t* a = m_weight[static_cast<size_t>(g.slice)].data();
                for (int64_t i = g.begin; i < g.end; ++i) {
                    // Besides skipping work, this keeps b in range below: linearise leaves weight
                    // 0 on picks whose branch lies outside 1 to m_branchCount.
                    if (a[i] == 0)
                        continue;
                    double d = 0, v = 0;
                    term(g.slice, i, d, v);
                    const int32_t b = s.b[static_cast<size_t>(i)];
                    const int64_t fd = DelayTimeJob_FixedPoint::steps(d, scaleD), fv = DelayTimeJob_FixedPoint::steps(v, scaleV);
                    // The partial has the order of the full row sums, with the window's spans in
                    // place of the table's row counts.
                    int64_t* const q = p + (b - 1) * perBranch;
                    const int64_t shot = s.s[static_cast<size_t>(i)] - w.shotLo;
                    const int64_t station = s.r[static_cast<size_t>(i)] - w.stationLo;
                    q[shot] += fd;
                    q[shotSpan + station] += fd;
                    q[shotSpan + stationSpan + shot] += fv;
                    q[2 * shotSpan + stationSpan + station] += fv;
                }
            }
    });
    // Integer sums: the threads' partials add up to the same whatever their number. The rows of
    // each of the 4 kinds of every branch (shot and station delay times, shot and station
    // velocities) are shared out among the adders; each adds every thread's part that reaches
    // its rows.
    out.assign(static_cast<size_t>(slots), 0.0);
    int64_t reach = 0;
    // Counts the partial entries the adders will read; with the slots they write, this is the work
    // that decides how many adders run.
    for (const Window& w : m_windows)
        reach += 2 * m_branchCount * ((w.shotHi - w.shotLo) + (w.stationHi - w.stationLo));
    const int32_t adders = std::max(1, BoundedRunner::capFor(slots + reach, m_blockPicks));
    m_pool.run(adders, [&](int32_t a) {
        const double stepD = 1 / scaleD, stepV = 1 / scaleV; // powers of two: exact
        std::vector<int64_t> sums;
        for (int32_t b = 1; b <= m_branchCount; ++b)
            for (int kind = 0; kind < 4; ++kind) {
                const bool shot = kind % 2 == 0, velocity = kind >= 2;
                const int64_t rows = shot ? m_shotRows : m_stationRows;
                // Adders own disjoint rows of each kind and so write to out without locks. Ten
                // rows on three adders give 0–2, 3–5 and 6–9; with more adders than rows some get
                // none.
                const int64_t first = rows * a / adders, end = rows * (a + 1) / adders;
                if (first >= end)
                    continue;
                sums.assign(static_cast<size_t>(end - first), 0);
                for (int32_t k = 0; k < threads; ++k) {
                    const Window& w = m_windows[static_cast<size_t>(k)];
                    const int64_t shotSpan = w.shotHi - w.shotLo, stationSpan = w.stationHi - w.stationLo;
                    const int64_t lo = shot ? w.shotLo : w.stationLo, hi = shot ? w.shotHi : w.stationHi;
                    const int64_t from = std::max(first, lo), to = std::min(end, hi);
                    if (from >= to)
                        continue;
                    // Where this kind starts in the thread's partial. With spans of 3 shots and 2
                    // stations, the station velocities of branch 2 start at 10 + 5 + 3 = 18.
                    const int64_t at = (b - 1) * 2 * (shotSpan + stationSpan) + (velocity ? shotSpan + stationSpan : 0)
                        + (shot ? 0 : shotSpan);
                    const int64_t* part = m_partial[static_cast<size_t>(k)].data() + at;
                    for (int64_t r = from; r < to; ++r)
                        sums[static_cast<size_t>(r - first)] += part[r - lo];
                }
                const int64_t slot0 = shot ? (velocity ? vShot(b, 0) : dShot(b, 0)) : (velocity ? vStation(b, 0) : dStation(b, 0));
                const double step = velocity ? stepV : stepD;
                for (int64_t r = first; r < end; ++r)
                    out[static_cast<size_t>(slot0 + r)] = static_cast<double>(sums[static_cast<size_t>(r - first)]) * step;
            }
    });
}

// The misfit of one pick against the tables' present values: the time less both delay times and
// less 2000 · x / v, where v is the sum of the shot's and station's velocities. With x = 100 and
// both velocities 2000, that last term is 200000 / 4000 = 50. False means the pick cannot be used,
// and v and e are then left as they were.
bool DelayTimeJob_LeastSquares::residual(const Slice& s, std::size_t j, double& v, double& e) const
{
    const int32_t b = s.b[j];
    if (b < 1 || b > m_branchCount)
        return false;
    float*** const sv = m_shots.m_valueData;
    float*** const rv = m_stations.m_valueData;
    const float ds = sv[DT_Key::DelayTime][b][s.s[j]], dr = rv[DT_Key::DelayTime][b][s.r[j]];
    const float vs = sv[DT_Key::Velocity][b][s.s[j]], vr = rv[DT_Key::Velocity][b][s.r[j]];
    // The velocities are tested by negation so that a NaN is refused too. Past this point v is
    // above 0, so the divisions by v here and by v² in linearise hold.
    if (!solved(ds) || !solved(dr) || !(vs > 0) || !(vr > 0))
        return false;
    v = static_cast<double>(vs) + vr;
    e = static_cast<double>(s.t[j]) - ds - dr - 2000.0 * s.x[j] / v;
    return true;
}

// Writes the linear system about the tables' present values: the residual into m_u, the slope of
// the predicted time by velocity into m_coefficient, and full weight. The slope by a delay time is
// 1 and is not stored. Returns the number of usable picks, and keeps the largest slope as the
// bound rowSums needs. Whatever weigh or LSQR left in the three arrays is overwritten.
int64_t DelayTimeJob_LeastSquares::linearise()
{
    std::vector<int64_t> used(m_blocks.size(), 0);
    std::vector<double> largest(m_blocks.size(), 0.0);
    eachBlock([&](int32_t k, int32_t, const Segment& g) {
        const Slice& s = m_slices[static_cast<size_t>(g.slice)];
        float* c = m_coefficient[static_cast<size_t>(g.slice)].data();
        uint16_t* a = m_weight[static_cast<size_t>(g.slice)].data();
        float* u = m_u[static_cast<size_t>(g.slice)].data();
        int64_t n = 0;
        double most = 0;
        for (int64_t i = g.begin; i < g.end; ++i) {
            const auto j = static_cast<size_t>(i);
            // Cleared before the test, so a pick that was usable in an earlier step but is not now
            // drops out fully.
            c[i] = 0;
            a[i] = 0;
            u[i] = 0;
            double v = 0, e = 0;
            if (!residual(s, j, v, e))
                continue;
            // The derivative of 2000 · x / v. With x = 100 and v = 4000 it is −0.0125: raising
            // either velocity by 1 shortens the predicted time by that much, so shot and station
            // share one coefficient.
            c[i] = static_cast<float>(-2000.0 * s.x[j] / (v * v));
            a[i] = kFullWeight;
            u[i] = static_cast<float>(e);
            most = std::max(most, std::fabs(static_cast<double>(c[i])));
            ++n;
        }
        // Added rather than set, because a block that spans slices comes here once for each of its
        // segments.
        used[static_cast<size_t>(k)] += n;
        largest[static_cast<size_t>(k)] = std::max(largest[static_cast<size_t>(k)], most);
    });
    int64_t n = 0;
    m_largestCoefficient = 0;
    for (size_t k = 0; k < used.size(); ++k) {
        n += used[k];
        m_largestCoefficient = std::max(m_largestCoefficient, largest[k]);
    }
    return n;
}

// Finds the median of |u| without sorting or copying the picks: three counting passes settle the
// 32 bits of the answer from the top down. picks must be the number of picks with a weight, as
// linearise returns it, and the call has to come before weigh, which scales u. Five picks give
// rank 2, four give rank 1.
double DelayTimeJob_LeastSquares::medianAbsolute(int64_t picks)
{
    if (picks < 1)
        return 0;
    // The lower median's rank; |u| as float bits orders as its value.
    const int64_t rank = (picks - 1) / 2;
    const int32_t threads = threadCount();
    if (m_counts.size() < static_cast<size_t>(threads))
        m_counts.resize(static_cast<size_t>(threads));
    uint32_t prefix = 0;
    int prefixBits = 0;
    int64_t below = 0;
    // The widths add up to 32, so the last pass ends on one exact float. The value 1.0 has the
    // bits 0x3F800000 and falls into bin 0x3F8 of the first pass, then into bin 0 twice.
    for (const int width : {12, 10, 10}) {
        const int shift = 32 - prefixBits - width;
        const size_t bins = size_t(1) << width;
        for (int32_t t = 0; t < threads; ++t)
            m_counts[static_cast<size_t>(t)].assign(bins, 0);
        eachBlock([&](int32_t, int32_t t, const Segment& g) {
            const uint16_t* a = m_weight[static_cast<size_t>(g.slice)].data();
            const float* u = m_u[static_cast<size_t>(g.slice)].data();
            int64_t* count = m_counts[static_cast<size_t>(t)].data();
            for (int64_t i = g.begin; i < g.end; ++i) {
                if (a[i] == 0)
                    continue;
                const uint32_t bits = std::bit_cast<uint32_t>(std::fabs(u[i]));
                // From the second pass on, only values that share the bits found so far are
                // counted. The test of prefixBits also avoids a shift by 32, which is undefined
                // for a 32-bit value.
                if (prefixBits > 0 && (bits >> (32 - prefixBits)) != prefix)
                    continue;
                ++count[(bits >> shift) & (bins - 1)];
            }
        });
        size_t bin = 0;
        for (; bin < bins; ++bin) {
            // below holds how many values lie under the bins already passed, across all passes, so
            // rank keeps its meaning from one pass to the next.
            int64_t n = 0;
            for (int32_t t = 0; t < threads; ++t)
                n += m_counts[static_cast<size_t>(t)][bin];
            if (below + n > rank)
                break;
            below += n;
        }
        prefix = (prefix << width) | static_cast<uint32_t>(std::min(bin, bins - 1));
        prefixBits += width;
    }
    return std::bit_cast<float>(prefix);
}

// Turns the plain system of linearise into the weighted one, multiplying each pick's coefficient
// and residual by the root of its Huber weight. Running it twice on one linearisation would weight
// the picks twice. Returns the sum of the squared weighted residuals and leaves the summed Huber
// loss in m_startMisfit, which solveStep then turns into a mean.
double DelayTimeJob_LeastSquares::weigh()
{
    const double threshold = m_threshold;
    std::vector<double> loss(m_blocks.size(), 0.0);
    std::fill(m_blockSums.begin(), m_blockSums.end(), 0.0);
    eachBlock([&](int32_t k, int32_t, const Segment& g) {
        float* c = m_coefficient[static_cast<size_t>(g.slice)].data();
        uint16_t* a = m_weight[static_cast<size_t>(g.slice)].data();
        float* u = m_u[static_cast<size_t>(g.slice)].data();
        // The block's sums carried on from its segment before: one order of adds per block.
        double squares = m_blockSums[static_cast<size_t>(k)], robust = loss[static_cast<size_t>(k)];
        for (int64_t i = g.begin; i < g.end; ++i) {
            if (a[i] == 0)
                continue;
            const double e = u[i];
            // Never 0: a pick far out keeps a weight, however small.
            a[i] = static_cast<uint16_t>(std::clamp<long>(std::lround(std::sqrt(huberWeight(e, threshold)) * kFullWeight), 1,
                                                          kFullWeight));
            // Read back from the rounded weight, not from the exact root, so the residual and the
            // matrix that multiply applies carry the same factor. A weight of 0.25 has the root
            // 0.5, stored as 32768. The root does not exceed full weight, so m_largestCoefficient
            // remains a bound.
            const double root = a[i] * kWeightStep;
            c[i] = static_cast<float>(c[i] * root);
            u[i] = static_cast<float>(root * e);
            squares += static_cast<double>(u[i]) * u[i];
            robust += huberLoss(e, threshold);
        }
        m_blockSums[static_cast<size_t>(k)] = squares;
        loss[static_cast<size_t>(k)] = robust;
    });
    double squares = 0, robust = 0;
    // Added up in block order on one thread, so rounding does not depend on how the blocks were
    // shared out.
    for (size_t k = 0; k < loss.size(); ++k) {
        squares += m_blockSums[k];
        robust += loss[k];
    }
    m_startMisfit = robust;
    return squares;
}

// The misfit of the tables as they stand, on the threshold of the latest solve, so values before
// and after applyStep compare on one scale. Without a threshold yet, one is derived here from the
// median residual, which overwrites the linear system.
DelayTimeJob_LeastSquares::Fit DelayTimeJob_LeastSquares::measure()
{
    if (m_branchCount < 1)
        return Fit();
    if (!(m_threshold > 0)) {
        const int64_t n = linearise();
        m_threshold = RobustFactor * std::max(ScaleFloor, kMedianToScale * medianAbsolute(n));
        // The coefficients and weights just written are no step's.
        m_step.clear();
    }
    return measureAt(m_threshold);
}

// Works out the residuals afresh from the tables and leaves m_u, the weights and m_step alone, so
// it can be called between solveStep and applyStep. Without usable picks the averages keep their
// initial values.
DelayTimeJob_LeastSquares::Fit DelayTimeJob_LeastSquares::measureAt(double threshold)
{
    Fit fit;
    if (m_branchCount < 1)
        return fit;
    struct Sums {
        double squares = 0, absolute = 0, loss = 0;
        int64_t picks = 0, down = 0;
    };
    std::vector<Sums> sums(m_blocks.size());
    eachBlock([&](int32_t k, int32_t, const Segment& g) {
        const Slice& s = m_slices[static_cast<size_t>(g.slice)];
        Sums& here = sums[static_cast<size_t>(k)];
        for (int64_t i = g.begin; i < g.end; ++i) {
            const auto j = static_cast<size_t>(i);
            double v = 0, e = 0;
            if (!residual(s, j, v, e))
                continue;
            here.squares += e * e;
            here.absolute += std::fabs(e);
            here.loss += huberLoss(e, threshold);
            here.down += std::fabs(e) > threshold ? 1 : 0;
            ++here.picks;
        }
    });
    Sums all;
    for (const Sums& s : sums) {
        all.squares += s.squares;
        all.absolute += s.absolute;
        all.loss += s.loss;
        all.picks += s.picks;
        all.down += s.down;
    }
    fit.picks = all.picks;
    fit.weightedDown = all.down;
    fit.threshold = threshold;
    if (all.picks > 0) {
        const auto n = static_cast<double>(all.picks);
        fit.rms = std::sqrt(all.squares / n);
        fit.meanAbsolute = all.absolute / n;
        // The factor 2 undoes the half in huberLoss: when no residual exceeds the threshold,
        // robust equals rms.
        fit.robust = std::sqrt(2 * all.loss / n);
    }
    return fit;
}

double DelayTimeJob_LeastSquares::misfit(int64_t* picks)
{
    const Fit fit = measure();
    if (picks)
        *picks = fit.picks;
    return fit.rms;
}

// LSQR's forward product: replaces u by A v − alpha · u and returns the squared length of the new
// u. The unknowns are first spread out to one value a row and kind, so the loop over the picks
// needs four lookups each and no grid work. An unknown whose scale is 0 adds nothing.
double DelayTimeJob_LeastSquares::multiply(const std::vector<double>& v, double alpha)
{
    // The scaled unknowns as delay-time changes per row and velocity changes per row.
    std::vector<double> row(static_cast<size_t>(rowSlots()), 0.0);
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const int64_t at = m_nodeBase[static_cast<size_t>(b)] - m_shotRows - m_stationRows;
        for (int64_t r = 0; r < m_shotRows; ++r)
            row[static_cast<size_t>(dShot(b, r))] = v[static_cast<size_t>(at + r)] * m_scale[static_cast<size_t>(at + r)];
        for (int64_t r = 0; r < m_stationRows; ++r)
            row[static_cast<size_t>(dStation(b, r))] =
                v[static_cast<size_t>(at + m_shotRows + r)] * m_scale[static_cast<size_t>(at + m_shotRows + r)];
        const Weights& g = m_weights[static_cast<size_t>(b)];
        const int64_t nodes = m_nodeBase[static_cast<size_t>(b)];
        const auto spread = [&](const std::vector<int32_t>& node, const std::vector<float>& weight, int64_t rows,
                                int64_t slot0) {
            for (int64_t r = 0; r < rows; ++r) {
                double d = 0;
                for (int q = 0; q < 4; ++q) {
                    const int32_t n = node[static_cast<size_t>(4 * r + q)];
                    if (n >= 0)
                        d += weight[static_cast<size_t>(4 * r + q)] * v[static_cast<size_t>(nodes + n)]
                            * m_scale[static_cast<size_t>(nodes + n)];
                }
                row[static_cast<size_t>(slot0 + r)] = d;
            }
        };
        spread(g.shotNode, g.shotWeight, m_shotRows, vShot(b, 0));
        spread(g.stationNode, g.stationWeight, m_stationRows, vStation(b, 0));
    }
    std::fill(m_blockSums.begin(), m_blockSums.end(), 0.0);
    eachBlock([&](int32_t k, int32_t, const Segment& g) {
        const Slice& s = m_slices[static_cast<size_t>(g.slice)];
        const float* c = m_coefficient[static_cast<size_t>(g.slice)].data();
        const uint16_t* a = m_weight[static_cast<size_t>(g.slice)].data();
        float* u = m_u[static_cast<size_t>(g.slice)].data();
        double sum = m_blockSums[static_cast<size_t>(k)];
        for (int64_t i = g.begin; i < g.end; ++i) {
            if (a[i] == 0) {
                // A pick left out is an empty row of A; with u at 0 it stays out of the norm as
                // well.
                u[i] = 0;
                continue;
            }
            const auto j = static_cast<size_t>(i);
            const int32_t b = s.b[j];
            // The delay-time part needs the root weight applied here, while c already carries it
            // from weigh.
            const double y = a[i] * kWeightStep * (row[static_cast<size_t>(dShot(b, s.s[j]))] + row[static_cast<size_t>(dStation(b, s.r[j]))])
                + c[i] * (row[static_cast<size_t>(vShot(b, s.s[j]))] + row[static_cast<size_t>(vStation(b, s.r[j]))]);
            u[i] = static_cast<float>(y - alpha * u[i]);
            sum += static_cast<double>(u[i]) * u[i];
        }
        m_blockSums[static_cast<size_t>(k)] = sum;
    });
    double sum = 0;
    for (const double q : m_blockSums)
        sum += q;
    return sum;
}

// The transposed product: v becomes Aᵀ u in the scaled unknowns. It has to mirror multiply
// exactly, with the same weights, nodes and scale, or LSQR would not converge to the least-squares
// step. The picks are summed to rows first, then the velocity rows are gathered onto their nodes.
void DelayTimeJob_LeastSquares::multiplyTransposed(std::vector<double>& v)
{
    std::vector<double> row;
    // u is of unit length: no term is above 1 in size, nor a velocity term above the largest
    // coefficient.
    rowSums(row, 1.0, m_largestCoefficient, [&](int32_t slice, int64_t i, double& d, double& w) {
        const double u = m_u[static_cast<size_t>(slice)][static_cast<size_t>(i)];
        d = m_weight[static_cast<size_t>(slice)][static_cast<size_t>(i)] * kWeightStep * u;
        w = m_coefficient[static_cast<size_t>(slice)][static_cast<size_t>(i)] * u;
    });
    v.assign(static_cast<size_t>(m_unknowns), 0.0);
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const int64_t at = m_nodeBase[static_cast<size_t>(b)] - m_shotRows - m_stationRows;
        for (int64_t r = 0; r < m_shotRows; ++r)
            v[static_cast<size_t>(at + r)] = row[static_cast<size_t>(dShot(b, r))];
        for (int64_t r = 0; r < m_stationRows; ++r)
            v[static_cast<size_t>(at + m_shotRows + r)] = row[static_cast<size_t>(dStation(b, r))];
        const Weights& g = m_weights[static_cast<size_t>(b)];
        const int64_t nodes = m_nodeBase[static_cast<size_t>(b)];
        const auto gather = [&](const std::vector<int32_t>& node, const std::vector<float>& weight, int64_t rows,
                                int64_t slot0) {
            for (int64_t r = 0; r < rows; ++r)
                for (int q = 0; q < 4; ++q) {
                    const int32_t n = node[static_cast<size_t>(4 * r + q)];
                    if (n >= 0)
                        v[static_cast<size_t>(nodes + n)] +=
                            weight[static_cast<size_t>(4 * r + q)] * row[static_cast<size_t>(slot0 + r)];
                }
        };
        gather(g.shotNode, g.shotWeight, m_shotRows, vShot(b, 0));
        gather(g.stationNode, g.stationWeight, m_stationRows, vStation(b, 0));
    }
    // Besides scaling, this zeroes the unknowns held fixed, whose scale is 0, so they stay at 0
    // through all iterations.
    for (size_t j = 0; j < v.size(); ++j)
        v[j] *= m_scale[j];
}

// Computes one step from the tables' present values and leaves it in m_step without touching the
// tables. False means there is no step: no branches, blocks or usable picks, no residual left to
// reduce, or no free unknown. m_step is then empty and applyStep does nothing. Running into the
// iteration limit still counts as success, with the step reached so far.
bool DelayTimeJob_LeastSquares::solveStep(Unknowns unknowns, int32_t minFold)
{
    m_iterations = 0;
    m_step.clear();
    if (m_branchCount < 1 || m_blocks.empty())
        return false;
    if (m_weights.empty())
        prepWeights();
    // The weights from the residuals of the values the step starts from, on their own scale.
    const int64_t used = linearise();
    if (used < 1)
        return false;
    m_threshold = RobustFactor * std::max(ScaleFloor, kMedianToScale * medianAbsolute(used));
    const double bb = weigh();
    // Brought to the form of Fit's robust value, so the start of the step compares directly with
    // measure after it.
    m_startMisfit = std::sqrt(2 * m_startMisfit / static_cast<double>(used));
    if (!(bb > 0))
        return false;

    // Column norms: a delay time's is the sum of its picks' weights, a node's comes from its
    // rows' squared coefficients (the cross terms of a pick whose ends share a node left out: the
    // scale only conditions the solve). The minimum fold counts picks, whatever their weight.
    // The norms' work arrays go before LSQR's are made.
    bool any = false;
    {
        std::vector<double> count, row;
        // First sum: how many picks each row has, from d = 1 for each pick with a weight. The
        // second gives the squared weights and coefficients for the norms.
        rowSums(count, 1.0, 1.0, [](int32_t, int64_t, double& d, double& v) {
            d = 1;
            v = 0;
        });
        rowSums(row, 1.0, m_largestCoefficient * m_largestCoefficient, [&](int32_t slice, int64_t i, double& d, double& v) {
            const double a = m_weight[static_cast<size_t>(slice)][static_cast<size_t>(i)] * kWeightStep;
            const double c = m_coefficient[static_cast<size_t>(slice)][static_cast<size_t>(i)];
            d = a * a;
            v = c * c;
        });
        std::vector<double> norm2(static_cast<size_t>(m_unknowns), 0.0);
        const bool delays = unknowns != Unknowns::Velocities, velocities = unknowns != Unknowns::DelayTimes;
        for (int32_t b = 1; b <= m_branchCount; ++b) {
            const int64_t at = m_nodeBase[static_cast<size_t>(b)] - m_shotRows - m_stationRows;
            // Rows below the minimum fold keep the delay times the passes gave them.
            const auto fold = [&](int64_t slot) {
                const auto j = static_cast<size_t>(slot);
                // A norm of 0 freezes the unknown. The count is a double after the fixed-point sum
                // and is rounded before the comparison; with minFold at 0 or below, a row still
                // needs one pick. Such rows can still get a velocity change, because that comes
                // from the nodes around them.
                return delays && std::lround(count[j]) >= std::max(1, minFold) ? row[j] : 0.0;
            };
            for (int64_t r = 0; r < m_shotRows; ++r)
                norm2[static_cast<size_t>(at + r)] = fold(dShot(b, r));
            for (int64_t r = 0; r < m_stationRows; ++r)
                norm2[static_cast<size_t>(at + m_shotRows + r)] = fold(dStation(b, r));
            if (!velocities)
                continue;
            const Weights& g = m_weights[static_cast<size_t>(b)];
            const int64_t nodes = m_nodeBase[static_cast<size_t>(b)];
            const auto gather = [&](const std::vector<int32_t>& node, const std::vector<float>& weight, int64_t rows,
                                    int64_t slot0) {
                for (int64_t r = 0; r < rows; ++r)
                    for (int q = 0; q < 4; ++q) {
                        const int32_t n = node[static_cast<size_t>(4 * r + q)];
                        const double w = weight[static_cast<size_t>(4 * r + q)];
                        if (n >= 0)
                            norm2[static_cast<size_t>(nodes + n)] += w * w * row[static_cast<size_t>(slot0 + r)];
                    }
            };
            gather(g.shotNode, g.shotWeight, m_shotRows, vShot(b, 0));
            gather(g.stationNode, g.stationWeight, m_stationRows, vStation(b, 0));
        }
        m_scale.assign(static_cast<size_t>(m_unknowns), 0.0);
        // Unknowns with next to no norm keep the scale 0 and so leave the solve, which also avoids
        // dividing by a vanishing root.
        for (size_t j = 0; j < norm2.size(); ++j)
            if (norm2[j] > 1e-30) {
                m_scale[j] = 1 / std::sqrt(norm2[j]);
                any = true;
            }
    }
    if (!any)
        return false;

    // LSQR (Paige and Saunders) on the scaled columns, for the step that takes the weighted
    // residuals away: the right-hand side is the weighted residual vector left in u.
    const auto scaleAll = [this](double f) {
        // Part of each LSQR normalisation: it brings u to unit length, on which multiplyTransposed
        // relies for its fixed-point bounds.
        eachBlock([&](int32_t, int32_t, const Segment& g) {
            float* u = m_u[static_cast<size_t>(g.slice)].data();
            for (int64_t i = g.begin; i < g.end; ++i)
                u[i] = static_cast<float>(u[i] * f);
        });
    };
    double beta = std::sqrt(bb);
    scaleAll(1 / beta);
    std::vector<double> v, w, x(static_cast<size_t>(m_unknowns), 0.0), next;
    multiplyTransposed(v);
    double alpha = 0;
    for (const double e : v)
        alpha += e * e;
    alpha = std::sqrt(alpha);
    if (!(alpha > 0))
        return false;
    for (double& e : v)
        e /= alpha;
    // The first search direction is v itself, and x starts at 0, so the first iterate is a
    // multiple of v.
    w = v;
    double phibar = beta, rhobar = alpha, anorm2 = 0;
    for (int32_t it = 1; it <= MostIterations; ++it) {
        m_iterations = it;
        // β u = A v − α u
        const double b2 = multiply(v, alpha);
        beta = std::sqrt(b2);
        // LSQR's running estimate of the squared norm of the damped matrix, used in the stopping
        // test.
        anorm2 += alpha * alpha + beta * beta + kDamping * kDamping;
        if (beta > 0)
            scaleAll(1 / beta);
        // The damping rotated out.
        const double rhobar1 = std::sqrt(rhobar * rhobar + kDamping * kDamping);
        // The damping keeps rhobar1 at 1e-4 or more, so neither this division nor those by rho
        // below meet a 0, even when beta is 0.
        const double cs1 = rhobar / rhobar1;
        phibar = cs1 * phibar;
        // α v = Aᵀ u − β v
        multiplyTransposed(next);
        double a2 = 0;
        for (size_t j = 0; j < next.size(); ++j) {
            next[j] -= beta * v[j];
            a2 += next[j] * next[j];
        }
        alpha = std::sqrt(a2);
        if (alpha > 0)
            for (double& e : next)
                e /= alpha;
        v.swap(next);
        const double rho = std::sqrt(rhobar1 * rhobar1 + beta * beta);
        const double cs = rhobar1 / rho, sn = beta / rho;
        const double theta = sn * alpha;
        rhobar = -cs * alpha;
        const double phi = cs * phibar;
        phibar = sn * phibar;
        // x has to take its share of w before w is turned into the next direction, hence the order
        // of the two lines.
        for (size_t j = 0; j < x.size(); ++j) {
            x[j] += (phi / rho) * w[j];
            w[j] = v[j] - (theta / rho) * w[j];
        }
        // ‖Aᵀ r‖ / (‖A‖ ‖r‖) = α |c| / ‖A‖; |φ̄| is ‖r‖ (its sign turns with ρ̄'s).
        const double anorm = std::sqrt(anorm2);
        // Stops when the normal equations are solved well enough, when the residual has shrunk to
        // a millionth of its start, or when alpha is 0 and there is no further direction. The test
        // comes after the update of x, so the last iteration counts.
        if (!(alpha > 0) || !(anorm > 0) || alpha * std::fabs(cs) / anorm < kTolerance
            || std::fabs(phibar) < kTolerance * std::sqrt(bb))
            break;
    }
    // LSQR worked on scaled columns; multiplying by the scale brings the step back to the units of
    // the tables. Fixed unknowns come out as 0.
    m_step.assign(static_cast<size_t>(m_unknowns), 0.0);
    for (size_t j = 0; j < x.size(); ++j)
        m_step[j] = x[j] * m_scale[j];
    return true;
}

// Adds fraction times m_step to both tables, node values being spread to the rows with the same
// weights the solve used. m_step is kept and each call starts from the present values, so two
// calls with 0.5 move a value as far as one with 1 while no limit below takes hold.
void DelayTimeJob_LeastSquares::applyStep(double fraction, const std::vector<double>& low,
                                          const std::vector<double>& high)
{
    if (m_step.empty())
        return;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const int64_t at = m_nodeBase[static_cast<size_t>(b)] - m_shotRows - m_stationRows;
        const int64_t nodes = m_nodeBase[static_cast<size_t>(b)];
        const Weights& g = m_weights[static_cast<size_t>(b)];
        // A branch missing from either list gets 0 there; with both missing hi equals lo, which
        // means no limits.
        const double lo = static_cast<size_t>(b) < low.size() ? low[static_cast<size_t>(b)] : 0;
        const double hi = static_cast<size_t>(b) < high.size() ? high[static_cast<size_t>(b)] : 0;
        const auto apply = [&](DT_TableWrapper_Merge& w, int64_t rows, int64_t first, const std::vector<int32_t>& node,
                               const std::vector<float>& weight) {
            float* delay = w.m_valueData[DT_Key::DelayTime][b];
            float* velocity = w.m_valueData[DT_Key::Velocity][b];
            for (int64_t r = 0; r < rows; ++r) {
                const double dd = m_step[static_cast<size_t>(first + r)];
                // Rows with no change are passed over so that the floor of 0.1 does not alter
                // them, and unsolved rows keep their marker.
                if (dd != 0 && solved(delay[r]))
                    delay[r] = static_cast<float>(std::max(0.1, delay[r] + fraction * dd));
                double dv = 0;
                for (int q = 0; q < 4; ++q) {
                    const int32_t n = node[static_cast<size_t>(4 * r + q)];
                    if (n >= 0)
                        dv += weight[static_cast<size_t>(4 * r + q)] * m_step[static_cast<size_t>(nodes + n)];
                }
                if (dv == 0 || !(velocity[r] > 0))
                    continue;
                const double v = velocity[r];
                // A change is held to a fifth of the present velocity, since the linearisation
                // holds near it only: 2000 with a change of +600 goes to 2400. The bound uses the
                // velocity at this call, so repeated calls can move further.
                double updated = v + std::clamp(fraction * dv, -0.2 * v, 0.2 * v);
                updated = std::max(updated, 500.0);
                // Applied last, so the branch's limits win over the floor of 500 and the one-fifth
                // bound.
                if (hi > lo)
                    updated = std::clamp(updated, lo, hi);
                velocity[r] = static_cast<float>(updated);
            }
        };
        apply(m_shots, m_shotRows, at, g.shotNode, g.shotWeight);
        apply(m_stations, m_stationRows, at + m_shotRows, g.stationNode, g.stationWeight);
    }
}

} // namespace Velmora
