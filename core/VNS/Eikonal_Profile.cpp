/*
 * Times first arrivals from a shot along the profile's path and traces the ray back from the
 * receiver, from node to node. fireShot fetches the slowness and time arrays, seeds the first two
 * columns and marches the others through m_scheme, each from the one before. It leaves row
 * pointers, the shot's nodes and the number of timed rows in members, and setReceiver depends on
 * these, so it must come after fireShot. Without a valid path, fireShot returns at once and
 * setReceiver gives −9999.
 */
#include "VNS/Eikonal_Profile.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Grids/ModelGrid_Path.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// Larger than a real arrival time, so it serves both as the fill before a shot and as the starting
// value of the minimum search in setReceiver.
constexpr double kNoTime = 1e20;

void restartTimer()
{
    ElapsedTimer::singleton().m_start = ElapsedTimer::now();
}

} // namespace

Eikonal_Profile::Eikonal_Profile(double minZ, double maxZ, double spacing) : TomoProfile(minZ, maxZ, spacing) {}

void Eikonal_Profile::updateColumn(int column)
{
    m_scheme.pointColumns(m_slowness, m_time, column);
    m_scheme.updateColumn();
}

void Eikonal_Profile::updateVert(int node)
{
    m_scheme.updateVert(node);
}

void Eikonal_Profile::updateCorner(int node, int step)
{
    m_scheme.updateCorner(node, step);
}

void Eikonal_Profile::fireShot(double z)
{
    if (!m_path->m_valid)
        return;
    const int32_t n = m_nodeCountZ;
    m_shotZ = std::max(m_tomoMinZ + 0.001, std::min(m_tomoMaxZ - 0.001, z));
    // The flag array is replaced only when the node count has changed. Its pointer goes to the
    // scheme afterwards, on each shot, so the scheme does not keep one to a replaced array.
    if (!m_vertical || m_vertical->length() != static_cast<uint64_t>(n))
        m_vertical = Array_Bool_1D::instance(static_cast<uint64_t>(n));
    m_diagonal = 1.4142135623730951 * m_spacing;
    m_scheme.setGeometry(m_vertical->data(), n, m_spacing, m_diagonal);
    m_slownessArray = array_2d_double("Slowness");
    m_timeArray = array_2d_double("Time");
    m_timeArray->clear(kNoTime);
    m_slowness = m_slownessArray->m_data;
    m_time = m_timeArray->m_data;
    // Remembered so that setReceiver can refuse a column that this shot's time array does not
    // have.
    m_timedRows = m_timeArray->m_length1;

    // The limits keep the truncated index at n − 2 or less, which leaves a node below the shot;
    // this needs at least two nodes. With the top at 0 and spacing 50, z = −140 gives 2.8: upper
    // 2, lower 3, lower weight 0.8.
    m_shotIndexZ = std::clamp((m_tomoMaxZ - z) / m_spacing, 0.001, n - 1 - 0.001);
    m_upperShotIndexZ = static_cast<int32_t>(m_shotIndexZ);
    m_lowerShotIndexZ = std::min(m_upperShotIndexZ + 1, n - 1);
    m_lowerShotWeightZ = m_shotIndexZ - m_upperShotIndexZ;
    m_upperShotWeightZ = 1 - m_lowerShotWeightZ;
    std::cout << "Eikonal_Profile::fireShot " << " m_tomoMaxZ " << m_tomoMaxZ << " m_tomoMinZ " << m_tomoMinZ
              << " m_shotZ " << m_shotZ << " m_shotIndexZ " << m_shotIndexZ << " m_upperShotIndexZ "
              << m_upperShotIndexZ << " m_lowerShotIndexZ " << m_lowerShotIndexZ << " m_upperShotWeightZ "
              << m_upperShotWeightZ << " m_lowerShotWeightZ " << m_lowerShotWeightZ << std::endl;
    const int32_t upper = m_upperShotIndexZ;
    const int32_t lower = m_lowerShotIndexZ;
    double** S = m_slowness;
    double** T = m_time;
    const double f = m_lowerShotWeightZ;
    m_shotSlowness = f * S[0][lower] + (1 - f) * S[0][upper];
    restartTimer();

    const auto elevation = [&](int32_t j) { return m_tomoMaxZ - j * m_spacing; };
    // The shot's two nodes, each checked to lie on its side of the shot: met once per shot, so a
    // plain line, and the computation goes on.
    for (const int32_t j : {upper, lower}) {
        const double e = elevation(j);
        std::cout << "Eikonal_Profile::fireShot " << " nodeZ " << e << std::endl;
        if (j == upper ? !(e >= m_shotZ) : !(m_shotZ >= e))
            std::cout << "Bad Z" << std::endl;
        T[0][j] = std::fabs(e - m_shotZ) * m_shotSlowness;
    }
    // Column 0 is summed outwards from the shot's two nodes, each interval at the mean slowness of
    // its ends, so the node nearer the shot must be done first.
    for (int32_t j = upper - 1; j >= 0; --j)
        T[0][j] = (S[0][j] + S[0][j + 1]) * 0.5 * m_spacing + T[0][j + 1];
    if (upper + 2 < n)
        for (int32_t j = lower + 1; j < n; ++j)
            T[0][j] = (S[0][j - 1] + S[0][j]) * 0.5 * m_spacing + T[0][j - 1];

    m_scheme.pointColumns(S, T, 1);
    bool* vertical = m_vertical->data();
    // Column 1 does not go through updateColumn, so its flags are set here by hand: the two shot
    // nodes are timed along straight rays and the rest by the corner stencil.
    std::fill(vertical, vertical + n, false);
    vertical[upper] = vertical[lower] = true;
    for (const int32_t j : {lower, upper}) {
        const double dz = elevation(j) - m_shotZ;
        T[1][j] = (S[1][j] + m_shotSlowness) * 0.5 * std::sqrt(dz * dz + m_spacing * m_spacing);
    }
    // Both sweeps run away from the two timed nodes, so each corner step starts from a node that
    // already has its time. They rely on the views set by pointColumns above.
    for (int32_t j = upper - 1; j >= 0; --j)
        m_scheme.updateCorner(j, +1);
    for (int32_t j = lower + 1; j < n; ++j)
        m_scheme.updateCorner(j, -1);
    // The march stops at the path's count or at the last row of the time array, whichever comes
    // first.
    const int32_t last = std::min(m_path->m_count, m_timedRows - 1);
    for (int32_t c = 2; c <= last; ++c)
        updateColumn(c);
    ElapsedTimer::singleton().micro("Eikonal_Profile::fireShot", false);
}

double Eikonal_Profile::setReceiver(double)
{
    // Reset before the checks, so a call that gives up leaves an empty path and not the one of an
    // earlier receiver.
    m_pathNodeCount = 0;
    if (!m_path->m_valid || !m_time)
        return -9999;
    restartTimer();
    const int32_t n = m_nodeCountZ;
    m_receiverZ = std::max(m_tomoMinZ + 0.001, m_shotZ);
    m_receiverIndexZ = std::clamp((m_tomoMaxZ - m_receiverZ) / m_spacing, 0.001, n - 1 - 0.001);
    m_upperReceiverIndexZ = static_cast<int32_t>(m_receiverIndexZ);
    m_lowerReceiverIndexZ = std::min(m_upperReceiverIndexZ + 1, n - 1);
    m_lowerReceiverWeightZ = m_receiverIndexZ - m_upperReceiverIndexZ;
    m_upperReceiverWeightZ = 1 - m_lowerReceiverWeightZ;

    const double length = m_path->m_length;
    const double columns = length / m_spacing;
    // The quotient is capped before the cast, because converting a double too large for int32_t is
    // undefined. A NaN length also lands on the cap and is then turned away by the row check
    // below.
    const int32_t col = columns < 1e9 ? static_cast<int32_t>(columns) : 1000000000;
    // Met once per receiver: a plain line, and the computation goes on.
    if (!(m_path->m_count > col))
        std::cout << "Funky index" << std::endl;
    // Columns the last fireShot did not hold have no times to read.
    if (col >= m_timedRows)
        return -9999;
    double** S = m_slowness;
    double** T = m_time;
    const double f = m_lowerReceiverWeightZ;
    m_receiverSlowness = f * S[col][m_lowerReceiverIndexZ] + (1 - f) * S[col][m_upperReceiverIndexZ];
    if (col <= 1)
        return -9999;

    // Three nodes per column, kept for later calls and never shrunk. Taking at least 1 as the
    // count ensures that m_pathNodes[0] exists.
    const size_t pool = 3 * static_cast<size_t>(std::max(m_path->m_count, 1));
    while (m_pathNodes.size() < pool)
        m_pathNodes.push_back(std::make_shared<TomoProfile_PathNode>());

    const auto elevation = [&](int32_t j) { return m_tomoMaxZ - j * m_spacing; };
    // What is left of the line past column col: for length 10025 at spacing 50, col is 200 and dx
    // is 25.
    const double dx = length - col * m_spacing;
    const auto arrival = [&](int32_t j) {
        const double dz = elevation(j) - m_receiverZ;
        // Time at the receiver through node j: the node's time plus a straight ray at the
        // receiver's slowness. The smaller of the two arrivals chooses the start, and a tie goes
        // to the upper node.
        return T[col][j] + m_receiverSlowness * std::sqrt(dx * dx + dz * dz);
    };
    TomoProfile_PathNode& first = *m_pathNodes[0];
    m_pathNodeCount = 1;
    const int32_t upper = m_upperReceiverIndexZ;
    const int32_t lower = m_lowerReceiverIndexZ;
    const bool takeLower = arrival(lower) < arrival(upper);
    const int32_t start = takeLower ? lower : upper;
    first.ix = col;
    first.iz = start;
    first.t = arrival(start);
    first.slowness = S[col][start];

    // The trace ends at the shot's nodes in column 0 or at the end of the pool.
    const TomoProfile_PathNode* current = &first;
    while (m_pathNodeCount < static_cast<int32_t>(m_pathNodes.size())) {
        TomoProfile_PathNode& next = *m_pathNodes[m_pathNodeCount];
        ++m_pathNodeCount;
        next.t = kNoTime;
        const int32_t ix = current->ix;
        const int32_t iz = current->iz;
        // Three neighbours in the previous column and the two beside the node in its own column,
        // so the trace never moves away from the shot's column. The order matters on a tie: the
        // strict comparison below keeps the earlier entry.
        static const int32_t candidates[5][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}};
        for (const auto& c : candidates) {
            const int32_t i = ix + c[0];
            const int32_t j = iz + c[1];
            if (i < 0 || j < 0 || j >= n)
                continue;
            // Mean slowness times the step length, which is one spacing or 1.414 spacings on a
            // diagonal, plus the neighbour's time.
            const double value =
                (current->slowness + S[i][j]) * 0.5 * m_spacing * std::sqrt(double(c[0] * c[0] + c[1] * c[1])) + T[i][j];
            if (value < next.t) {
                next.ix = i;
                next.iz = j;
                // This is the time at the current node by way of the chosen neighbour, not the
                // neighbour's own time in T.
                next.t = value;
                next.slowness = S[i][j];
            }
        }
        // The pool does not grow inside the loop and its nodes are held by pointer, so current
        // stays valid while the next node is filled.
        current = &next;
        if (next.ix <= 0 && next.iz >= m_upperShotIndexZ && next.iz <= m_lowerShotIndexZ)
            break;
    }
    // Both start outside the index range, so the first path node sets them. Indices grow
    // downwards, which makes the maximum the deepest node.
    m_pathMaxIndexZ = -1;
    m_pathMinIndexZ = n;
    for (int32_t p = 0; p < m_pathNodeCount; ++p) {
        m_pathMaxIndexZ = std::max(m_pathMaxIndexZ, m_pathNodes[p]->iz);
        m_pathMinIndexZ = std::min(m_pathMinIndexZ, m_pathNodes[p]->iz);
    }
    // The arrival time at the receiver, set before the trace began and not changed by it.
    return first.t;
}

void Eikonal_Profile::testConstantVelocity()
{
    Eikonal_Profile profile(-2000, 0, 50);
    ModelGrid_Path& path = *profile.m_path;
    // The path is filled in by hand. Its length of 10025 ends half a spacing past column 200, and
    // a count of 201 is just enough to pass the index check in setReceiver.
    path.m_valid = true;
    path.m_count = 201;
    path.m_step = 50;
    path.m_length = 10025;
    path.m_coveredLength = 10050;
    path.m_angle = 0;
    for (int k = 0; k < 2 * 201; ++k)
        path.m_points.push_back(std::make_shared<ModelGrid_PathPoint>());
    profile.array_2d_double("Slowness")->clear(0.3333333333333333, 0.1);
    // The elevation −140 lies between nodes 2 and 3, so the shot's interpolation is exercised with
    // unequal weights, 0.2 and 0.8.
    profile.fireShot(0 - 140);
    profile.setReceiver(0 - 140);
}

} // namespace Velmora
