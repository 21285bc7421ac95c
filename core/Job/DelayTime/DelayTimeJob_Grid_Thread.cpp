/*
 * Walks one worker's slice of first-break picks and gathers the sums from which crude velocities,
 * delay times, velocity-grid updates and anisotropy are solved. A pass body first resets what it
 * is about to accumulate, then calls preparePicks to look up the position columns and open a fresh
 * read window, then goes through the rows one by one. Rows pass through readPick, or through the
 * stricter readSolverPick when the pass needs a valid branch and live ends. Delay times and
 * velocities are read as they stood when the pass began; results stay in this worker's own
 * wrappers, grids and pass sums until they are collected elsewhere.
 */
#include "Job/DelayTime/DelayTimeJob_Grid_Thread.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// Attributes of the wrappers' value array.
constexpr int32_t DelayTimeKey = 0;
// Computed per branch and row by computeDT: number of picks, sum of weights, weighted sum of
// delay-time estimates and sum of absolute misfits. SumDT divided by SumW is therefore the
// weighted mean estimate for that end.
constexpr int32_t CountKey = 6;
constexpr int32_t SumWKey = 7;
constexpr int32_t SumDTKey = 8;
constexpr int32_t SumErrKey = 10;
// Sums of the x and y position shifts and their count. They are kept under branch 1 whatever the
// pick's branch, because a shot or station has one position for all refractors.
constexpr int32_t GeomXKey = 15;
constexpr int32_t GeomYKey = 16;
constexpr int32_t GeomNKey = 17;

// Sums are formed in double and kept in single precision.
inline void addTo(float& cell, double value)
{
    cell = static_cast<float>(static_cast<double>(cell) + value);
}

// The weighted value of a delay-time estimate: estimates at or below 1 ms (or not a number) count
// as 1, those at or above 2000 ms as 2000.
inline double weightedEstimate(double weight, double estimate)
{
    // The clamp comes before the weighting, so one wild pick cannot drag the sum: an estimate of
    // -30 with weight 0.25 adds 0.25, and one of 5000 adds 500.
    if (!(estimate > 1.0))
        estimate = 1.0;
    else if (estimate >= 2000.0)
        estimate = 2000.0;
    return weight * estimate;
}

} // namespace

DelayTimeJob_Grid_Thread::DelayTimeJob_Grid_Thread() = default;

DelayTimeJob_Grid_Thread::~DelayTimeJob_Grid_Thread()
{
    // The slice table goes first, so that nothing writes into the folder once it is removed.
    m_window.reset();
    // The window reads from this table, so it has to be released before the table is.
    m_picks.reset();
    if (!m_scratchPath.empty())
        QuandorFileSystem::singleton().path_removeAll(m_scratchPath);
}

void DelayTimeJob_Grid_Thread::prepPickColumns()
{
    // Zeroed first, so that a worker without a slice table reports no rows and its passes end at
    // preparePicks.
    m_rowCount = 0;
    if (!m_picks)
        return;
    m_colShotRow = m_picks->column_index("ShotRow");
    m_colStationRow = m_picks->column_index("StationRow");
    m_colBranch = m_picks->column_index("Branch");
    m_colOffset = m_picks->column_index("Offset");
    m_colAzimuth = m_picks->column_index("Azimuth");
    m_colPick = m_picks->column_index("Pick");
    m_rowCount = m_picks->m_totalRows;
}

void DelayTimeJob_Grid_Thread::prepPositions()
{
    m_shotEasting = m_shotTableCopy->column_index("Easting", DataType::Float64);
    m_shotNorthing = m_shotTableCopy->column_index("Northing", DataType::Float64);
    m_stationEasting = m_stationTableCopy->column_index("Easting", DataType::Float64);
    m_stationNorthing = m_stationTableCopy->column_index("Northing", DataType::Float64);
}

bool DelayTimeJob_Grid_Thread::readPick(int64_t row, Pick& pick)
{
    // Needs the window made by preparePicks; without it this dereferences null.
    DiskTable::ReadWindow& picks = *m_window;
    pick.shotRow = picks.getInt32(row, m_colShotRow);
    pick.stationRow = picks.getInt32(row, m_colStationRow);
    pick.branch = picks.getInt32(row, m_colBranch);
    pick.offset = picks.getFloat(row, m_colOffset);
    pick.azimuth = picks.getFloat(row, m_colAzimuth);
    pick.time = picks.getFloat(row, m_colPick);
    // Tested before the rows are used as indices into the table copies. The callers reuse one
    // Pick, so after a false return its positions are still those of an earlier row and must not
    // be used.
    if (pick.shotRow < 0 || static_cast<uint64_t>(pick.shotRow) >= m_shotTableCopy->row_count() || pick.stationRow < 0
        || static_cast<uint64_t>(pick.stationRow) >= m_stationTableCopy->row_count())
        return false;
    pick.xs = m_shotTableCopy->getDouble(static_cast<size_t>(pick.shotRow), static_cast<size_t>(m_shotEasting));
    pick.ys = m_shotTableCopy->getDouble(static_cast<size_t>(pick.shotRow), static_cast<size_t>(m_shotNorthing));
    pick.xr = m_stationTableCopy->getDouble(static_cast<size_t>(pick.stationRow), static_cast<size_t>(m_stationEasting));
    pick.yr = m_stationTableCopy->getDouble(static_cast<size_t>(pick.stationRow),
                                            static_cast<size_t>(m_stationNorthing));
    return true;
}

bool DelayTimeJob_Grid_Thread::killed(const Pick& pick) const
{
    // Does no range check of its own; the rows must have passed readPick.
    return m_shotWrapper->m_killed->get(pick.shotRow) || m_stationWrapper->m_killed->get(pick.stationRow);
}

float DelayTimeJob_Grid_Thread::correctedTime(const Pick& pick) const
{
    // Relies on corrections already computed into the wrappers, which startPass does.
    return delayTimeJob_correctedTime(*m_shotWrapper, *m_stationWrapper, pick.shotRow, pick.stationRow, pick.time);
}

float DelayTimeJob_Grid_Thread::delayTime(const std::shared_ptr<DTJ_Wrapper>& wrapper, int32_t branch,
                                          int32_t row) const
{
    return wrapper->m_values->m_data[DelayTimeKey][branch][row];
}

bool DelayTimeJob_Grid_Thread::readSolverPick(int64_t row, Pick& pick)
{
    // The order matters: readPick validates the rows that killed() indexes with, and the branch
    // test protects later lookups by branch. Branches count from 1, so 0 is rejected.
    return readPick(row, pick) && pick.branch >= 1 && pick.branch <= m_branchCount && !killed(pick);
}

float DelayTimeJob_Grid_Thread::refractorTime(const Pick& pick) const
{
    return correctedTime(pick) - delayTime(m_shotWrapper, pick.branch, pick.shotRow)
        - delayTime(m_stationWrapper, pick.branch, pick.stationRow);
}

void DelayTimeJob_Grid_Thread::startPass()
{
    // Recomputed from this worker's wrappers before any pick is read, since correctedTime depends
    // on them.
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    m_sumError = 0;
    m_sumWeight = 0;
    m_pickCount = 0;
}

bool DelayTimeJob_Grid_Thread::preparePicks()
{
    // Callers clear their sums before this test, so a worker with no picks contributes zeros
    // instead of the previous pass's values.
    if (!m_picks || m_rowCount < 1)
        return false;
    prepPositions();
    delayTimeJob_freshWindow(m_window, *m_picks);
    return true;
}

// ---- crude velocities ----------------------------------------------------------------------------------

void DelayTimeJob_Grid_Thread::computeCrudeVelocities()
{
    // The count test keeps operator[] from inserting an empty entry for a branch that has no grid.
    for (int32_t b = 1; b <= m_branchCount; ++b)
        if (m_crudeGrids.count(b))
            m_crudeGrids[b]->crude_clear();
    if (!preparePicks())
        return;
    Pick pick;
    for (int64_t row = 0; row < m_rowCount; ++row) {
        if (!readPick(row, pick))
            continue;
        const auto grid = m_crudeGrids.find(pick.branch);
        if (grid == m_crudeGrids.end() || !grid->second)
            continue;
        // Both ends of every pick, killed or not, with the uncorrected time.
        grid->second->crude_add(pick.xs, pick.ys, pick.offset, pick.time);
        grid->second->crude_add(pick.xr, pick.yr, pick.offset, pick.time);
    }
}

// ---- delay times ---------------------------------------------------------------------------------------

void DelayTimeJob_Grid_Thread::computeDT()
{
    m_shotWrapper->clearSums();
    m_stationWrapper->clearSums();
    startPass();
    if (!preparePicks())
        return;

    // Indexed as attribute, branch, row.
    float*** shot = m_shotWrapper->m_values->m_data;
    float*** station = m_stationWrapper->m_values->m_data;
    const double C = m_weightScale;
    Pick pick;
    for (int64_t row = 0; row < m_rowCount; ++row) {
        if (!readSolverPick(row, pick))
            continue;
        const int32_t b = pick.branch;
        const int32_t s = pick.shotRow;
        const int32_t r = pick.stationRow;
        const float T = m_anisotropicTimes ? m_grid->time_anisotropy(b, pick.xs, pick.ys, pick.xr, pick.yr)
                                           : m_grid->time_no_anisotropy(b, pick.xs, pick.ys, pick.xr, pick.yr);
        // A path without a travel time (a node without velocity, or coincident ends) says
        // nothing about either end.
        if (T == DelayTime_Grid::NoTime || !(T > 0))
            continue;
        // The loop writes only to the sum attributes, so every pick sees the same delay times and
        // the new solution does not feed back within a pass.
        const float Ds = shot[DelayTimeKey][b][s];
        const float Dr = station[DelayTimeKey][b][r];
        const float P = correctedTime(pick);
        // Misfit of the modelled time. With Ds 20, Dr 30, T 400 and P 470 it is |450 - 470| = 20;
        // at C = 100 that gives q = 100/120 = 0.833 and w = 0.694. A perfect fit weighs 1, and the
        // weight falls towards 0 as the misfit grows.
        const double rho = std::fabs(static_cast<double>(Ds) + Dr + T - P);
        const double q = C / (C + rho);
        const double w = q * q;

        // What is left for the shot once the station's delay and the refractor time are taken off:
        // 470 - 30 - 400 = 40 in the same example, against a current 20.
        const double es = static_cast<double>(P) - Dr - T;
        addTo(shot[CountKey][b][s], 1.0);
        addTo(shot[SumWKey][b][s], w);
        addTo(shot[SumDTKey][b][s], weightedEstimate(w, es));
        addTo(shot[SumErrKey][b][s], rho);

        // The same for the station, using the shot's current delay and not the estimate just made:
        // 470 - 20 - 400 = 50.
        const double er = static_cast<double>(P) - Ds - T;
        addTo(station[CountKey][b][r], 1.0);
        addTo(station[SumWKey][b][r], w);
        addTo(station[SumDTKey][b][r], weightedEstimate(w, er));
        addTo(station[SumErrKey][b][r], rho);

        m_sumWeight += w;
        m_sumError += rho;
        m_pickCount += 1;

        // Shifts are gathered only once the delay times have been through the earlier iterations.
        // With the example's times and an offset of 4000, the slope is 10 per ms, so d = 420 * 10
        // - 4000 = 200: the ends should lie 200 farther apart.
        if (m_lastIteration) {
            // The change of offset that would fit the observed refractor time at the path's
            // mean slowness, along the shot-to-station direction.
            const double d = (static_cast<double>(P) - Dr - Ds) * (static_cast<double>(pick.offset) / T) - pick.offset;
            const float c = std::cos(pick.azimuth);
            const float sn = std::sin(pick.azimuth);
            addTo(station[GeomXKey][1][r], d * c);
            addTo(station[GeomYKey][1][r], d * sn);
            addTo(station[GeomNKey][1][r], 1.0);
            // The shot moves the opposite way to the station, so both ends' shifts lengthen the
            // path when d is positive.
            addTo(shot[GeomXKey][1][s], -d * c);
            addTo(shot[GeomYKey][1][s], -d * sn);
            addTo(shot[GeomNKey][1][s], 1.0);
        }
    }
}

// ---- velocity grid -------------------------------------------------------------------------------------

void DelayTimeJob_Grid_Thread::computeV_Grid()
{
    // Comes before the early return, so that a worker without picks also starts the pass with a
    // prepared grid.
    m_grid->velocity_update_prep();
    if (m_branchCount >= 1) {
        auto velocity = m_grid->array_get(1, "Velocity");
        velocity->computeRanges();
        std::cout << "DelayTimeJob_Grid_Thread::computeV_Grid()" << " min " << velocity->min() << "   max "
                  << velocity->max() << std::endl;
    }
    startPass();
    if (!preparePicks())
        return;

    Pick pick;
    for (int64_t row = 0; row < m_rowCount; ++row) {
        if (!readSolverPick(row, pick))
            continue;
        const int32_t b = pick.branch;
        const float observed = refractorTime(pick);
        // Drops picks whose delay times use up nearly the whole corrected time, such as 60 - 30 -
        // 27 = 3; written this way round, it drops a NaN as well.
        if (!(observed > 5.0f))
            continue;
        // Adds this pick's part of the update to the worker's grid and returns its misfit, which
        // goes into the pass sum.
        const float e = m_grid->velocity_update_add_error(b, pick.xs, pick.ys, pick.xr, pick.yr, observed,
                                                          static_cast<float>(m_weightScale));
        m_sumError += e;
        m_pickCount += 1;
        // Each pick counts 1 here, so error over weight is a plain mean, unlike computeDT, where
        // the weight sum holds w.
        m_sumWeight += 1;
    }
}

// ---- anisotropy ----------------------------------------------------------------------------------------

void DelayTimeJob_Grid_Thread::compute_azimuth()
{
    for (int32_t b = 1; b <= m_branchCount; ++b)
        if (m_anisotropyBranches.count(b))
            m_anisotropyBranches[b]->update_prep();
    if (!preparePicks())
        return;

    Pick pick;
    for (int64_t row = 0; row < m_rowCount; ++row) {
        if (!readSolverPick(row, pick))
            continue;
        const int32_t b = pick.branch;
        // A branch within range may still have no anisotropy node; its picks are skipped.
        const auto node = m_anisotropyBranches.find(b);
        if (node == m_anisotropyBranches.end() || !node->second)
            continue;
        const float observed = refractorTime(pick);
        // The first pass and later ones accumulate through different node methods, so m_firstPass
        // must be set before the pass starts and stay unchanged during it.
        if (m_firstPass)
            node->second->update_add_pass_1(pick.xs, pick.ys, pick.xr, pick.yr, observed);
        else
            node->second->update_add(pick.xs, pick.ys, pick.xr, pick.yr, observed);
    }
}

} // namespace Velmora
