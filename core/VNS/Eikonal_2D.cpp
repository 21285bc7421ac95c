/*
 * Times first arrivals from a shot on a vertical grid along a line, then traces the ray from a
 * station back to that shot. setEndPoints lays out the columns and may replace the arrays, so the
 * slowness is filled after it. fireShot seeds columns 0 and 1 itself and marches the others
 * through m_scheme, each from the column before. setStation reads those times, takes the earliest
 * crossing beside the station and walks back from edge to edge, the result of one search becoming
 * the start of the next.
 */
#include "VNS/Eikonal_2D.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "VNS/eikonal_2d";
// Written over the columns of the line before each shot, so that no time of an earlier shot is
// left in them.
constexpr double kNoTime = 1000000;

} // namespace

Eikonal_2D::Eikonal_2D(double maxZ, double spacing, int nodeCountZ)
{
    // A column needs two nodes and a positive spacing; smaller values act as these.
    if (!(spacing > 0)) {
        Errors::handle("bad spacing", __LINE__, kSource);
        spacing = 1;
    }
    m_maxZ = maxZ;
    m_spacing = spacing;
    m_nodeCountZ = std::max(2, nodeCountZ);
    // The lowest node's elevation: 60 nodes at spacing 50 below 2000 span 59 intervals, which
    // gives −950.
    m_minZ = m_maxZ - m_spacing * (m_nodeCountZ - 1);
    m_diagonal = 1.4142135623730951 * m_spacing;
    m_subSteps = 9;
    m_subStepLength = m_spacing / 9;
    m_subStepFraction = 0.1111111111111111;
    m_vertical = Array_Bool_1D::instance(static_cast<uint64_t>(m_nodeCountZ));
    // The scheme gets the raw pointer of the flag array, so m_vertical must keep this same array
    // for as long as the scheme is used.
    m_scheme.setGeometry(m_vertical->data(), m_nodeCountZ, m_spacing, m_diagonal);
    // A capacity of 0 makes the setEndPoints call below allocate. Its line of 100000 gives 2051
    // columns at spacing 50, so shorter lines set later keep the arrays and the slowness in them.
    m_columnCapacity = 0;
    PathMinZ = PathMaxZ = 0;
    m_stationZ = 0;
    m_nextNode = std::make_shared<Eikonal_2D_PathNode>();
    m_currentNode = m_nextNode;
    setEndPoints(0, 0, 100000, 0);
}

// ---- line and arrays -----------------------------------------------------------------------------

void Eikonal_2D::setEndPoints(double x1, double y1, double x2, double y2)
{
    // Stays false on the early return below and turns true only at the end, once the columns are
    // laid out.
    m_valid = false;
    m_lastColumn = 0;
    m_angle = 0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    m_length = std::sqrt(dx * dx + 1e-15 + dy * dy);
    // Written as negated comparisons so that a NaN length is turned away too. The upper bound also
    // keeps the cast to int32_t below in range.
    if (!(m_length >= 5) || !(m_length / m_spacing < 1e8))
        return;
    m_angle = std::atan2(dy, dx);
    const auto n = static_cast<int32_t>(m_length / m_spacing);
    // One column past the last whole step, so the station lies between two columns. A length of
    // 5025 at spacing 50 gives n = 100 and last column 101, at 5050.
    m_lastColumn = n + 1;
    // Columns 0 to n + 1 need n + 2 rows. Growing leaves some spare columns, so slightly longer
    // lines do not renew the arrays and lose their contents.
    if (n + 2 >= m_columnCapacity || !m_data1d.count("CdpX")) {
        m_columnCapacity = n + 51;
        allocateMemory();
    }
    const double c = std::cos(m_angle);
    const double s = std::sin(m_angle);
    for (int32_t i = 0; i <= m_lastColumn; ++i) {
        m_cdpX->m_data[i] = x1 + c * i * m_spacing;
        m_cdpY->m_data[i] = y1 + s * i * m_spacing;
    }
    m_valid = true;
}

void Eikonal_2D::allocateMemory()
{
    // Emptying the maps forces new arrays below. A caller that still holds an old pointer keeps
    // the old array alive, but the solver no longer reads it.
    m_data1d.clear();
    m_data2d.clear();
    m_cdpX = data_1d("CdpX");
    m_cdpY = data_1d("CdpY");
    m_time = data_2d("Time");
    m_slowness = data_2d("Slowness");
}

std::shared_ptr<Array_Double_1D> Eikonal_2D::data_1d(const std::string& name)
{
    auto& array = m_data1d[name];
    if (!array)
        array = Array_Double_1D::instance(static_cast<uint64_t>(m_columnCapacity));
    return array;
}

std::shared_ptr<Array_Double_2D> Eikonal_2D::data_2d(const std::string& name)
{
    auto& array = m_data2d[name];
    if (!array)
        array = std::make_shared<Array_Double_2D>(m_columnCapacity, m_nodeCountZ);
    return array;
}

// ---- column scheme -------------------------------------------------------------------------------

void Eikonal_2D::updateColumn(int column)
{
    m_scheme.pointColumns(m_slowness->m_data, m_time->m_data, column);
    m_scheme.updateColumn();
}

void Eikonal_2D::updateVert(int node)
{
    m_scheme.updateVert(node);
}

void Eikonal_2D::updateCorner(int node, int step)
{
    m_scheme.updateCorner(node, step);
}

void Eikonal_2D::fireShot(double z)
{
    if (!m_valid)
        return;
    const int32_t n = m_nodeCountZ;
    place(z, m_shotZ, m_shotIndexZ, m_upperShotIndexZ, m_lowerShotIndexZ, m_lowerShotWeightZ, m_upperShotWeightZ);
    const int32_t upper = m_upperShotIndexZ;
    const int32_t lower = m_lowerShotIndexZ;
    const double f = m_lowerShotWeightZ;
    double** S = m_slowness->m_data;
    double** T = m_time->m_data;
    // Slowness at the shot, interpolated between its two nodes in column 0; the times next to the
    // shot are built from it.
    m_shotSlowness = f * S[0][lower] + (1 - f) * S[0][upper];
    for (int32_t c = 0; c <= m_lastColumn; ++c)
        std::fill(T[c], T[c] + n, kNoTime);
    const auto elevation = [&](int32_t j) { return m_maxZ - j * m_spacing; };

    T[0][lower] = std::fabs(m_shotZ - elevation(lower)) * m_shotSlowness;
    T[0][upper] = std::fabs(m_shotZ - elevation(upper)) * m_shotSlowness;
    // Column 0 is integrated away from the shot, each interval costing the mean slowness of its
    // two nodes. Going outwards matters, because each time builds on the neighbour nearer the
    // shot.
    for (int32_t j = upper - 1; j >= 0; --j)
        T[0][j] = (S[0][j] + S[0][j + 1]) * 0.5 * m_spacing + T[0][j + 1];
    if (upper + 2 < n)
        for (int32_t j = lower + 1; j < n; ++j)
            T[0][j] = (S[0][j - 1] + S[0][j]) * 0.5 * m_spacing + T[0][j - 1];

    // Up to six nodes of column 1 around the shot get straight-ray times instead of stencil times.
    // With upper = 10 these are nodes 8 to 13; with upper = 1 the range is cut to 0 to 4.
    const int32_t first = std::max(upper - 2, 0);
    const int32_t last = std::min(n - 1, upper + 3);
    for (int32_t j = first; j <= last; ++j) {
        const double dz = m_shotZ - elevation(j);
        T[1][j] = (S[1][j] + m_shotSlowness) * 0.5 * std::sqrt(m_spacing * m_spacing + dz * dz);
    }
    // updateCorner works on whichever columns the views point at, so this must precede the two
    // sweeps. They run outwards from the directly timed nodes, so the node at node + step already
    // has its time.
    m_scheme.pointColumns(S, T, 1);
    for (int32_t j = first - 1; j >= 0; --j)
        m_scheme.updateCorner(j, +1);
    for (int32_t j = last + 1; j < n; ++j)
        m_scheme.updateCorner(j, -1);
    // Ascending order is required, since each column is computed from the finished times of the
    // one before.
    for (int32_t c = 2; c <= m_lastColumn; ++c)
        updateColumn(c);
}

// ---- station and ray path ------------------------------------------------------------------------

void Eikonal_2D::place(double z, double& clamped, double& index, int32_t& upper, int32_t& lower,
                       double& lowerWeight, double& upperWeight) const
{
    // Keeping off both ends leaves a node on each side. With the top at 2000 and spacing 50, z =
    // 1925 gives index 1.5, upper 1, lower 2 and both weights 0.5.
    clamped = std::max(m_minZ + 0.001, std::min(m_maxZ - 0.001, z));
    index = (m_maxZ - clamped) / m_spacing;
    upper = std::clamp(static_cast<int32_t>(index), 0, m_nodeCountZ - 2);
    lower = upper + 1;
    lowerWeight = index - upper;
    upperWeight = 1 - lowerWeight;
}

void Eikonal_2D::sample(int ix, int iz, bool vert, double f, double x, double z, double t, double s, bool station)
{
    const double dx = x - m_currentX;
    const double dz = z - m_currentZ;
    // Time at the current point if the ray came through (x, z): the time there plus the distance
    // at the mean of the two slownesses.
    const double candidate = (m_currentSlowness + s) * 0.5 * std::sqrt(dx * dx + dz * dz) + t;
    double error = 0;
    // At the station the smallest candidate wins, as a first arrival. On the way back the current
    // time is already known, so the winner is the sample whose candidate matches it most closely.
    // Both tests are strict, so a tie keeps the earlier sample.
    if (station) {
        if (!(candidate < m_stationTime))
            return;
        m_stationTime = candidate;
    } else {
        error = std::fabs(candidate - m_currentTime);
        if (!(error < m_bestError))
            return;
        m_bestError = error;
    }
    Eikonal_2D_PathNode& node = *m_nextNode;
    node.ix = ix;
    node.iz = iz;
    node.vert = vert;
    node.frac = f;
    // The sample's own time is stored, not the candidate, because it becomes m_currentTime for the
    // next search.
    node.t = t;
    node.slowness = s;
    node.x = x;
    node.z = z;
    if (!station)
        node.err = error;
}

void Eikonal_2D::edge(int ix, int iz, bool vert, bool station)
{
    // Callers pass neighbours such as ix − 1 or iz + 1 unchecked and rely on edges outside the
    // arrays being skipped here.
    if (ix < 0 || iz < 0)
        return;
    if (vert ? (iz + 1 >= m_nodeCountZ || ix >= m_columnCapacity)
             : (iz >= m_nodeCountZ || ix + 1 >= m_columnCapacity))
        return;
    double** S = m_slowness->m_data;
    double** T = m_time->m_data;
    const double t0 = T[ix][iz];
    const double s0 = S[ix][iz];
    const double t1 = vert ? T[ix][iz + 1] : T[ix + 1][iz];
    const double s1 = vert ? S[ix][iz + 1] : S[ix + 1][iz];
    // Samples sit at the middles of nine equal parts, f = 0.056, 0.167 up to 0.944, so never on a
    // node itself. Time and slowness are taken as linear along the edge.
    for (int32_t k = 0; k < m_subSteps; ++k) {
        const double f = (k + 0.5) * m_subStepFraction;
        const double along = (k + 0.5) * m_subStepLength;
        const double x = ix * m_spacing + (vert ? 0 : along);
        const double z = m_maxZ - iz * m_spacing - (vert ? along : 0);
        sample(ix, iz, vert, f, x, z, t0 + f * (t1 - t0), s0 + f * (s1 - s0), station);
    }
}

void Eikonal_2D::path_vertical_station(int ix, int iz)
{
    edge(ix, iz, true, true);
}

void Eikonal_2D::path_horizontal_station(int ix, int iz)
{
    edge(ix, iz, false, true);
}

void Eikonal_2D::path_vertical(int ix, int iz)
{
    edge(ix, iz, true, false);
}

void Eikonal_2D::path_horizontal(int ix, int iz)
{
    edge(ix, iz, false, false);
}

bool Eikonal_2D::atShot() const
{
    const Eikonal_2D_PathNode& node = *m_nextNode;
    // An edge in column 0 that starts at either shot node ends the trace, and so does one in
    // column 1 that starts at the upper node, such as the far side of the shot's cell.
    if (node.ix == 0 && (node.iz == m_upperShotIndexZ || node.iz == m_lowerShotIndexZ))
        return true;
    return node.ix == 1 && node.iz == m_upperShotIndexZ;
}

double Eikonal_2D::setStation(double z)
{
    m_stationTime = -9999;
    if (!m_valid)
        return -9999;
    place(z, m_stationZ, m_stationIndexZ, m_upperStationIndexZ, m_lowerStationIndexZ, m_lowerStationWeightZ,
          m_upperStationWeightZ);
    PathMaxZ = std::max(m_shotZ, m_stationZ);
    PathMinZ = std::min(m_shotZ, m_stationZ);

    // The same quotient as in setEndPoints, so the station lies between columns col and col + 1.
    const auto col = static_cast<int32_t>(m_length / m_spacing);
    // Met once per station of a pass: a plain line, and the computation goes on.
    if (col >= m_lastColumn)
        std::cout << "Funky index" << std::endl;
    if (col <= 1)
        return -9999;
    const double f = m_lowerStationWeightZ;
    double** S = m_slowness->m_data;
    m_stationSlowness = f * S[col][m_lowerStationIndexZ] + (1 - f) * S[col][m_upperStationIndexZ];

    // Six nodes per column. The pool only grows and is reused by later calls, so the path must be
    // read up to m_pathNodeCount and not to the end of the vector.
    const size_t pool = 6 * static_cast<size_t>(m_lastColumn);
    while (m_pathNodes.size() < pool)
        m_pathNodes.push_back(std::make_shared<Eikonal_2D_PathNode>());

    m_stationTime = 1e20;
    m_pathNodeCount = 0;
    m_nextNode = m_pathNodes[0];
    m_pathNodeCount = 1;
    m_currentX = m_length;
    m_currentZ = m_stationZ;
    m_currentSlowness = m_stationSlowness;
    m_currentTime = 1e20;
    m_bestError = 1e20;
    // The left, top and bottom edges of the station's cell compete for the earliest arrival; the
    // right edge is not tried, as the ray comes from the shot's side.
    path_vertical_station(col, m_upperStationIndexZ);
    path_horizontal_station(col, m_upperStationIndexZ);
    path_horizontal_station(col, m_lowerStationIndexZ);
    if (m_nextNode->ix == 0 && m_nextNode->vert) {
        std::cout << "Vertical at 0??" << std::endl;
        return m_stationTime;
    }
    if (atShot())
        return m_stationTime;

    // The trace ends at the shot, on a vertical edge of column 0, or at the end of the pool.
    while (m_pathNodeCount < static_cast<int32_t>(m_pathNodes.size())) {
        // The crossing just found becomes the current one before m_nextNode moves to a new pool
        // node. In the other order the search would overwrite its own starting point.
        m_currentNode = m_nextNode;
        const Eikonal_2D_PathNode& current = *m_currentNode;
        m_currentX = current.x;
        m_currentZ = current.z;
        m_currentTime = current.t;
        m_currentSlowness = current.slowness;
        m_bestError = 1e20;
        m_nextNode = m_pathNodes[m_pathNodeCount];
        ++m_pathNodeCount;
        const int ix = current.ix;
        const int iz = current.iz;
        // From a vertical edge the ray crosses the cell to its left, leaving by its left, top or
        // bottom edge. From a horizontal edge it may go into the cell above or below. The column
        // index therefore never increases.
        if (current.vert) {
            path_vertical(ix - 1, iz);
            path_horizontal(ix - 1, iz);
            path_horizontal(ix - 1, iz + 1);
        } else {
            path_vertical(ix, iz - 1);
            path_vertical(ix, iz);
            path_horizontal(ix, iz - 1);
            path_horizontal(ix, iz + 1);
        }
        PathMaxZ = std::max(PathMaxZ, m_nextNode->z);
        PathMinZ = std::min(PathMinZ, m_nextNode->z);
        if ((m_nextNode->ix == 0 && m_nextNode->vert) || atShot())
            break;
    }
    // The first search fixed this value; the trace back only fills path nodes and the depth range.
    return m_stationTime;
}

// ---- self-tests ----------------------------------------------------------------------------------

namespace {

void printPath(const Eikonal_2D& grid)
{
    for (int32_t n = 0; n < grid.m_pathNodeCount; ++n) {
        const Eikonal_2D_PathNode& node = *grid.m_pathNodes[n];
        std::cout << "Eikonal_2D::testLinearVelocity() " << " n " << n << " ix " << node.ix << " iz " << node.iz
                  << " vert " << node.vert << " frac " << node.frac << " x " << node.x << " z " << node.z << " t "
                  << node.t << " err " << node.err << " v " << 1000 / node.slowness << "\n";
    }
    std::cout << std::flush;
}

void restartTimer()
{
    ElapsedTimer::singleton().m_start = ElapsedTimer::now();
}

} // namespace

void Eikonal_2D::testLinearVelocity()
{
    Eikonal_2D grid(2000, 50, 60);
    grid.setEndPoints(0, 0, 5025, 0);
    // Filled after setEndPoints, which could have replaced the array. The line of 5025 puts the
    // station midway between columns 100 and 101.
    grid.data_2d("Slowness")->clear(0.5, 0.1);
    restartTimer();
    grid.fireShot(1925);
    ElapsedTimer::singleton().micro("Eikonal_2D::testLinearVelocity() fireShot", false);
    // The first call also creates the pool nodes and the second reuses them, so the two timings
    // show what that costs.
    for (int twice = 0; twice < 2; ++twice) {
        restartTimer();
        grid.setStation(1925);
        ElapsedTimer::singleton().micro("Eikonal_2D::testLinearVelocity() setStation", false);
    }
    printPath(grid);
}

void Eikonal_2D::testConstantVelocity()
{
    Eikonal_2D grid(2000, 50, 40);
    grid.setEndPoints(0, 0, 5025, 0);
    grid.data_2d("Slowness")->clear(0.1);
    grid.fireShot(2000 - 75);
    restartTimer();
    grid.setStation(2000 - 75);
    ElapsedTimer::singleton().micro("Eikonal_2D::testConstantVelocity() setStation", false);
    printPath(grid);

    // The slowness is still in place because no setEndPoints came between. The shot now lies
    // midway between nodes 2 and 3.
    grid.fireShot(1875);
    const auto time = grid.data_2d("Time");
    for (int32_t i = 0; i < grid.m_lastColumn; ++i) {
        double largest = 0;
        double smallest = 0;
        for (int32_t j = 0; j < grid.m_nodeCountZ; ++j) {
            const double z = grid.m_maxZ - j * grid.m_spacing;
            const double dist = std::sqrt((1875 - z) * (1875 - z) + (50.0 * i) * (50.0 * i));
            // Exact straight-ray time for slowness 0.1, a velocity of 10000: a distance of 500
            // gives 50. Both extremes start at 0, so a column with errors of one sign reports 0
            // for the other.
            const double treal = 1000 * dist / 10000;
            const double tcomp = time->get(i, j);
            const double diff = tcomp - treal;
            largest = std::max(largest, diff);
            smallest = std::min(smallest, diff);
            if (i <= 4)
                std::cout << "Eikonal_Profile::testConstantVelocity() " << " x " << i << " z " << j << " treal "
                          << treal << " tcomp " << tcomp << " diff " << diff << " dist " << dist << "\n";
        }
        if (i % 10 == 0)
            std::cout << "Eikonal_Profile::testConstantVelocity() " << " x " << i << " maxError " << largest
                      << " minError " << smallest << "\n";
    }
    std::cout << std::flush;
}

} // namespace Velmora
