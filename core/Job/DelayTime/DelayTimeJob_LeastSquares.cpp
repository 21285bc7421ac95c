#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"

#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_Pool.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DT_Strings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

// Picks a thread takes at least: fewer would not pay for waking it.
constexpr int64_t kPicksPerThread = int64_t(1) << 15;
// Where LSQR stops: the normal equations' residual, relative to ‖A‖ ‖r‖, below this.
constexpr double kTolerance = 1e-6;
// A small damping of the scaled unknowns: the steps stay finite where the picks leave a
// combination free (a shot's and a station's delay time trade against each other).
constexpr double kDamping = 1e-4;

// A row's value counts as solved above this (no value is −9999).
inline bool solved(float value)
{
    return value > -1000.0f;
}

} // namespace

// The nodes a row takes its velocity correction from: up to four, with weights summing to 1.
struct DelayTimeJob_LeastSquares::Weights {
    int32_t nx = 1, ny = 1;
    std::vector<int32_t> shotNode, stationNode;  // 4 a row, −1: none
    std::vector<float> shotWeight, stationWeight; // 4 a row
};

DelayTimeJob_LeastSquares::DelayTimeJob_LeastSquares(DelayTimeJob_Pool& pool, DT_TableWrapper_Merge& shots,
                                                     DT_TableWrapper_Merge& stations, int32_t branchCount,
                                                     std::vector<Slice> slices)
    : m_pool(pool), m_shots(shots), m_stations(stations),
      m_branchCount(std::max(0, std::min({branchCount, shots.m_branchCount, stations.m_branchCount}))),
      m_shotRows(std::max(0, shots.m_rowCount)), m_stationRows(std::max(0, stations.m_rowCount)),
      m_slices(std::move(slices))
{
    m_radius.assign(static_cast<size_t>(m_branchCount) + 1, 0.0);
    m_coefficient.resize(m_slices.size());
    m_u.resize(m_slices.size());
    m_partial.resize(m_slices.size());
    for (size_t k = 0; k < m_slices.size(); ++k) {
        m_coefficient[k].assign(m_slices[k].s.size(), 0.0f);
        m_u[k].assign(m_slices[k].s.size(), 0.0);
    }
}

DelayTimeJob_LeastSquares::~DelayTimeJob_LeastSquares() = default;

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

void DelayTimeJob_LeastSquares::prepWeights()
{
    m_weights.assign(static_cast<size_t>(m_branchCount) + 1, Weights());
    m_nodeBase.assign(static_cast<size_t>(m_branchCount) + 2, 0);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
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
    int64_t base = 0;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        Weights& g = m_weights[static_cast<size_t>(b)];
        double h = m_radius[static_cast<size_t>(b)];
        // An axis shorter than the smoothing window has one node; a grid of more than about a
        // million nodes would come from a radius far below the survey's spacing.
        const auto nodesAlong = [&](double extent) -> int32_t {
            if (!(h > 0) || !(extent >= 2 * h))
                return 1;
            return static_cast<int32_t>(std::ceil(extent / h)) + 1;
        };
        while (static_cast<int64_t>(nodesAlong(maxX - minX)) * nodesAlong(maxY - minY) > 1000000)
            h *= 2;
        g.nx = nodesAlong(maxX - minX);
        g.ny = nodesAlong(maxY - minY);
        const auto fill = [&](const DT_TableWrapper_Merge& w, std::vector<int32_t>& node, std::vector<float>& weight) {
            const auto rows = static_cast<size_t>(std::max(0, w.m_rowCount));
            node.assign(4 * rows, -1);
            weight.assign(4 * rows, 0.0f);
            for (size_t r = 0; r < rows; ++r) {
                int32_t ix[2] = {0, 0}, iy[2] = {0, 0};
                double fx[2] = {1, 0}, fy[2] = {1, 0};
                const auto axis = [&](double at, double low, int32_t n, int32_t* i, double* f) {
                    if (n <= 1 || !std::isfinite(at))
                        return;
                    const double u = std::clamp((at - low) / h, 0.0, static_cast<double>(n - 1));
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

template <class Body>
void DelayTimeJob_LeastSquares::rowSums(std::vector<double>& out, Body&& body)
{
    const auto slices = static_cast<int32_t>(m_slices.size());
    int64_t picks = 0;
    for (const Slice& s : m_slices)
        picks += static_cast<int64_t>(s.s.size());
    const int64_t slots = rowSlots();
    const int32_t threads = std::max(1, std::min(slices, BoundedRunner::capFor(picks, kPicksPerThread)));
    m_pool.run(threads, [&](int32_t t) {
        for (int32_t k = t; k < slices; k += threads) {
            std::vector<double>& partial = m_partial[static_cast<size_t>(k)];
            partial.assign(static_cast<size_t>(slots), 0.0);
            body(k, partial.data());
        }
    });
    // Each row's sum takes the slices' in slice order, the rows shared out in blocks.
    out.assign(static_cast<size_t>(slots), 0.0);
    const int32_t adders = std::max(1, BoundedRunner::capFor(slots * std::max(slices, 1), kPicksPerThread));
    m_pool.run(adders, [&](int32_t t) {
        const int64_t first = slots * t / adders, end = slots * (t + 1) / adders;
        for (const auto& partial : m_partial)
            for (int64_t i = first; i < end; ++i)
                out[static_cast<size_t>(i)] += partial[static_cast<size_t>(i)];
    });
}

double DelayTimeJob_LeastSquares::residuals()
{
    const auto slices = static_cast<int32_t>(m_slices.size());
    int64_t picks = 0;
    for (const Slice& s : m_slices)
        picks += static_cast<int64_t>(s.s.size());
    std::vector<double> squares(m_slices.size(), 0.0);
    std::vector<int64_t> used(m_slices.size(), 0);
    const int32_t threads = std::max(1, std::min(slices, BoundedRunner::capFor(picks, kPicksPerThread)));
    float*** const sv = m_shots.m_valueData;
    float*** const rv = m_stations.m_valueData;
    m_pool.run(threads, [&](int32_t t) {
        for (int32_t k = t; k < slices; k += threads) {
            const Slice& s = m_slices[static_cast<size_t>(k)];
            float* c = m_coefficient[static_cast<size_t>(k)].data();
            double* u = m_u[static_cast<size_t>(k)].data();
            double sum = 0;
            int64_t n = 0;
            for (size_t i = 0; i < s.s.size(); ++i) {
                const int32_t b = s.b[i];
                c[i] = 0;
                u[i] = 0;
                if (b < 1 || b > m_branchCount)
                    continue;
                const float ds = sv[DT_Key::DelayTime][b][s.s[i]], dr = rv[DT_Key::DelayTime][b][s.r[i]];
                const float vs = sv[DT_Key::Velocity][b][s.s[i]], vr = rv[DT_Key::Velocity][b][s.r[i]];
                if (!solved(ds) || !solved(dr) || !(vs > 0) || !(vr > 0))
                    continue;
                const double v = static_cast<double>(vs) + vr;
                const double e = static_cast<double>(s.t[i]) - ds - dr - 2000.0 * s.x[i] / v;
                // A pick left out reads 0 here: its coefficient marks it used.
                c[i] = static_cast<float>(-2000.0 * s.x[i] / (v * v));
                if (c[i] == 0)
                    c[i] = -1e-30f;
                u[i] = e;
                sum += e * e;
                ++n;
            }
            squares[static_cast<size_t>(k)] = sum;
            used[static_cast<size_t>(k)] = n;
        }
    });
    double sum = 0;
    int64_t n = 0;
    for (size_t k = 0; k < squares.size(); ++k) {
        sum += squares[k];
        n += used[k];
    }
    m_usedPicks = n;
    return sum;
}

double DelayTimeJob_LeastSquares::misfit(int64_t* picks)
{
    const double sum = residuals();
    if (picks)
        *picks = m_usedPicks;
    return m_usedPicks > 0 ? std::sqrt(sum / static_cast<double>(m_usedPicks)) : 0;
}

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
    const auto slices = static_cast<int32_t>(m_slices.size());
    int64_t picks = 0;
    for (const Slice& s : m_slices)
        picks += static_cast<int64_t>(s.s.size());
    std::vector<double> squares(m_slices.size(), 0.0);
    const int32_t threads = std::max(1, std::min(slices, BoundedRunner::capFor(picks, kPicksPerThread)));
    m_pool.run(threads, [&](int32_t t) {
        for (int32_t k = t; k < slices; k += threads) {
            const Slice& s = m_slices[static_cast<size_t>(k)];
            const float* c = m_coefficient[static_cast<size_t>(k)].data();
            double* u = m_u[static_cast<size_t>(k)].data();
            double sum = 0;
            for (size_t i = 0; i < s.s.size(); ++i) {
                if (c[i] == 0) {
                    u[i] = 0;
                    continue;
                }
                const int32_t b = s.b[i];
                const double y = row[static_cast<size_t>(dShot(b, s.s[i]))] + row[static_cast<size_t>(dStation(b, s.r[i]))]
                    + c[i] * (row[static_cast<size_t>(vShot(b, s.s[i]))] + row[static_cast<size_t>(vStation(b, s.r[i]))]);
                u[i] = y - alpha * u[i];
                sum += u[i] * u[i];
            }
            squares[static_cast<size_t>(k)] = sum;
        }
    });
    double sum = 0;
    for (const double q : squares)
        sum += q;
    return sum;
}

void DelayTimeJob_LeastSquares::multiplyTransposed(std::vector<double>& v)
{
    std::vector<double> row;
    rowSums(row, [&](int32_t k, double* out) {
        const Slice& s = m_slices[static_cast<size_t>(k)];
        const float* c = m_coefficient[static_cast<size_t>(k)].data();
        const double* u = m_u[static_cast<size_t>(k)].data();
        for (size_t i = 0; i < s.s.size(); ++i) {
            if (c[i] == 0)
                continue;
            const int32_t b = s.b[i];
            out[dShot(b, s.s[i])] += u[i];
            out[dStation(b, s.r[i])] += u[i];
            out[vShot(b, s.s[i])] += c[i] * u[i];
            out[vStation(b, s.r[i])] += c[i] * u[i];
        }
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
    for (size_t j = 0; j < v.size(); ++j)
        v[j] *= m_scale[j];
}

bool DelayTimeJob_LeastSquares::solveStep(Unknowns unknowns, int32_t minFold)
{
    m_iterations = 0;
    m_step.clear();
    if (m_branchCount < 1 || m_slices.empty())
        return false;
    if (m_weights.empty())
        prepWeights();
    const double bb = residuals();
    if (m_usedPicks < 1 || !(bb > 0))
        return false;

    // Column norms: a delay time's is its pick count (its fold), a node's comes from its rows'
    // squared coefficients (the cross terms of a pick whose ends share a node left out: the scale
    // only conditions the solve).
    std::vector<double> row;
    rowSums(row, [&](int32_t k, double* out) {
        const Slice& s = m_slices[static_cast<size_t>(k)];
        const float* c = m_coefficient[static_cast<size_t>(k)].data();
        for (size_t i = 0; i < s.s.size(); ++i) {
            if (c[i] == 0)
                continue;
            const int32_t b = s.b[i];
            const double c2 = static_cast<double>(c[i]) * c[i];
            out[dShot(b, s.s[i])] += 1;
            out[dStation(b, s.r[i])] += 1;
            out[vShot(b, s.s[i])] += c2;
            out[vStation(b, s.r[i])] += c2;
        }
    });
    std::vector<double> norm2(static_cast<size_t>(m_unknowns), 0.0);
    const bool delays = unknowns != Unknowns::Velocities, velocities = unknowns != Unknowns::DelayTimes;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const int64_t at = m_nodeBase[static_cast<size_t>(b)] - m_shotRows - m_stationRows;
        // Rows below the minimum fold keep the delay times the passes gave them.
        const auto fold = [&](double count) { return delays && count >= std::max(1, minFold) ? count : 0.0; };
        for (int64_t r = 0; r < m_shotRows; ++r)
            norm2[static_cast<size_t>(at + r)] = fold(row[static_cast<size_t>(dShot(b, r))]);
        for (int64_t r = 0; r < m_stationRows; ++r)
            norm2[static_cast<size_t>(at + m_shotRows + r)] = fold(row[static_cast<size_t>(dStation(b, r))]);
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
    bool any = false;
    for (size_t j = 0; j < norm2.size(); ++j)
        if (norm2[j] > 1e-30) {
            m_scale[j] = 1 / std::sqrt(norm2[j]);
            any = true;
        }
    if (!any)
        return false;

    // LSQR (Paige and Saunders) on the scaled columns, for the step that takes the residuals
    // away: the right-hand side is the residual vector left in u.
    const auto scaleAll = [](std::vector<std::vector<double>>& u, double f) {
        for (auto& part : u)
            for (double& e : part)
                e *= f;
    };
    double beta = std::sqrt(bb);
    scaleAll(m_u, 1 / beta);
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
    w = v;
    double phibar = beta, rhobar = alpha, anorm2 = 0;
    for (int32_t it = 1; it <= MostIterations; ++it) {
        m_iterations = it;
        // β u = A v − α u
        const double b2 = multiply(v, alpha);
        beta = std::sqrt(b2);
        anorm2 += alpha * alpha + beta * beta + kDamping * kDamping;
        if (beta > 0)
            scaleAll(m_u, 1 / beta);
        // The damping rotated out.
        const double rhobar1 = std::sqrt(rhobar * rhobar + kDamping * kDamping);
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
        for (size_t j = 0; j < x.size(); ++j) {
            x[j] += (phi / rho) * w[j];
            w[j] = v[j] - (theta / rho) * w[j];
        }
        // ‖Aᵀ r‖ / (‖A‖ ‖r‖) = α |c| / ‖A‖; |φ̄| is ‖r‖ (its sign turns with ρ̄'s).
        const double anorm = std::sqrt(anorm2);
        if (!(alpha > 0) || !(anorm > 0) || alpha * std::fabs(cs) / anorm < kTolerance
            || std::fabs(phibar) < kTolerance * std::sqrt(bb))
            break;
    }
    m_step.assign(static_cast<size_t>(m_unknowns), 0.0);
    for (size_t j = 0; j < x.size(); ++j)
        m_step[j] = x[j] * m_scale[j];
    return true;
}

void DelayTimeJob_LeastSquares::applyStep(double fraction, const std::vector<double>& low,
                                          const std::vector<double>& high)
{
    if (m_step.empty())
        return;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const int64_t at = m_nodeBase[static_cast<size_t>(b)] - m_shotRows - m_stationRows;
        const int64_t nodes = m_nodeBase[static_cast<size_t>(b)];
        const Weights& g = m_weights[static_cast<size_t>(b)];
        const double lo = static_cast<size_t>(b) < low.size() ? low[static_cast<size_t>(b)] : 0;
        const double hi = static_cast<size_t>(b) < high.size() ? high[static_cast<size_t>(b)] : 0;
        const auto apply = [&](DT_TableWrapper_Merge& w, int64_t rows, int64_t first, const std::vector<int32_t>& node,
                               const std::vector<float>& weight) {
            float* delay = w.m_valueData[DT_Key::DelayTime][b];
            float* velocity = w.m_valueData[DT_Key::Velocity][b];
            for (int64_t r = 0; r < rows; ++r) {
                const double dd = m_step[static_cast<size_t>(first + r)];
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
                double updated = v + std::clamp(fraction * dv, -0.2 * v, 0.2 * v);
                updated = std::max(updated, 500.0);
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
