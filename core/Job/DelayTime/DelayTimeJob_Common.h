#pragma once

// Steps the three delay-time jobs and their working arrays share: names and options, history
// lines, pick tables and worker slices, the fork-join of the workers, the start and end of a
// delay-time pass, and what a run saves. Free functions and templates; no state.

#include "Job/DelayTime/DelayTimeJob_Pool.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Branch;
class DTJ_Wrapper;
class DataStore;
class DelayTime_VelocityLimits;
class DiskTable;
class Interpolator_Geometry;
class Model_Base;
class Model_DT;
class Program_Merge;
class Table;
class VelocityGrid_DT;

// `pattern` filled with one number, for history and status lines.
std::string delayTimeJob_format(const char* pattern, double value);

// The model's column and grid name of an attribute on a branch.
std::string delayTimeJob_name(int32_t attribute, int32_t branch);

// The minimum fold ("leMinFold") a row needs to take an update.
int32_t delayTimeJob_minFold(const std::shared_ptr<DataStore>& options);

// The velocity limits the options carry ("DTVL"), none applied when they carry none.
std::shared_ptr<DelayTime_VelocityLimits> delayTimeJob_velocityLimits(const std::shared_ptr<DataStore>& options);

// Notes a branch's velocity limits, or that it has none, in the model's history.
void delayTimeJob_historyVelocityLimits(Model_DT& model, DelayTime_VelocityLimits& limits, int32_t branch);

// Marks every branch location used, then drops the far ones when the options ask for it.
void delayTimeJob_prepBranchLocations(const std::shared_ptr<DataStore>& options, Branch& branch,
                                      Program_Merge& merge);

// The columns of a pick table with their types, in the order the passes read them.
struct DelayTimeJob_PickColumn {
    const char* name;
    int32_t type;
};
inline constexpr DelayTimeJob_PickColumn delayTimeJob_pickColumns[] = {
    {"ShotRow", DataType::Int32}, {"StationRow", DataType::Int32}, {"Branch", DataType::Int32}, {"Offset", DataType::FloatIEEE}, {"Azimuth", DataType::FloatIEEE}, {"Pick", DataType::FloatIEEE}};

// Those columns added to a new disk table, which is then ready for rows.
void delayTimeJob_addPickColumns(DiskTable& picks);

// The worker count for a processor count: at least one, at most 16.
int32_t delayTimeJob_workerCount(int processors);
// The number of slices the large-merge analysis cuts `picks` picks into: one per
// delayTimeJob_slicePicks picks, at least one, at most 16. It follows the picks alone, never the
// machine: each slice's sums run in pick order and the slices' are added as integers of a fixed
// step, so the saved model is the same bit for bit on every machine, whose threads take whole
// slices.
inline constexpr int64_t delayTimeJob_slicePicks = 1024;
int32_t delayTimeJob_sliceCount(int64_t picks);
// The first row and the number of rows of worker i's slice of a table of `rows` rows.
void delayTimeJob_sliceRows(int64_t rows, int32_t workers, int32_t worker, int64_t& first, int64_t& count);

// The corrected time of a pick: both ends' uphole corrections, the pick and both water-bottom
// corrections, summed in double precision and kept in single.
float delayTimeJob_correctedTime(const DTJ_Wrapper& shots, const DTJ_Wrapper& stations, int32_t shotRow,
                                 int32_t stationRow, float pick);

// The start of a delay-time pass on the per-table working arrays: corrections along the current
// ray paths, the arrays read again, every delay time at 1 ms, written back to the tables.
void delayTimeJob_startDelayTimePass(DTJ_Wrapper& shots, DTJ_Wrapper& stations, double waterVelocity);

// The end of a delay-time iteration on the per-table working arrays: the damped update (0.5 on the
// first iteration, 0.95 after), the geometry errors on the last, the balance of shots and stations,
// and rows below the minimum fold filled from their neighbours.
void delayTimeJob_finishDelayTimeIteration(DTJ_Wrapper& shots, DTJ_Wrapper& stations,
                                           Interpolator_Geometry& interpolator, int32_t branchCount,
                                           int32_t minFold, bool first, bool last);

// A run's record of its last iteration in the model's options ("UpdateError", "UpdateTime").
void delayTimeJob_recordUpdate(Model_Base& model, double averageError);

// The anisotropy grids of every branch, at zero.
void delayTimeJob_clearAnisotropyGrids(Model_DT& model, int32_t branchCount);

// Each branch's delay-time grid made from the tables, then smoothed.
void delayTimeJob_delayTimeGrids(Model_DT& model, int32_t branchCount);

// The solution columns a run saves: the geometry errors and, per branch, delay time, velocity,
// error and fold.
void delayTimeJob_saveColumns(Model_DT& model, int32_t branchCount);

// Why the run could not save the model named modelName ("" when it can): its folder's lock is
// taken as the save takes it, once the picks are read and before anything is solved, so that a
// disk without locks or a folder this process may not write fails the run with the lock's own
// reason, rather than after the whole solve with the first file that could not be written.
std::string delayTimeJob_saveRefusal(Model_Base& model, const std::string& modelName);
// What the run says when its save of the model named modelName was refused with reason: another
// window or job saved the model while the run worked (that save stays), or why else.
std::string delayTimeJob_saveFailure(const Model_Base& model, const std::string& modelName, const std::string& reason);

// Notes the chosen velocity compression in the model's history; method 0 notes nothing.
void delayTimeJob_historyCompression(Model_DT& model, int32_t method, double linearFactor, double nonlinearFactor,
                                     bool afterGradient);

// The velocity, error and fold columns of every branch in the shot and station tables, as a
// velocity update found them: what a standard velocity pass puts back when the update it made
// left the misfit of the picks higher than before.
struct DelayTimeJob_VelocityColumns {
    std::map<std::string, std::vector<double>> shots, stations;
};
DelayTimeJob_VelocityColumns delayTimeJob_keepVelocities(Table& shots, Table& stations, int32_t branchCount);
// The kept columns written back into the tables (each column keeps its own type).
void delayTimeJob_restoreVelocities(const DelayTimeJob_VelocityColumns& kept, Table& shots, Table& stations);

// The usable picks of a run (inside the shot and station tables and the valid branches, with an
// offset and a time above 0) counted per shot and per station row. An analysis whose rows all
// hold fewer than the minimum fold updates nothing: every row would end without a solution.
class DelayTimeJob_PickFold {
public:
    DelayTimeJob_PickFold(int64_t shotRows, int64_t stationRows);
    // Counts the pick when it is usable; false when it is not.
    bool add(int64_t shotRow, int64_t stationRow, int32_t branch, int32_t branchCount, double offset, double pick);
    int64_t usable() const { return m_usable; }
    int32_t mostOnAShot() const;
    int32_t mostOnAStation() const;
    // Why the run cannot solve anything, or "" when some shot or station holds minFold picks.
    std::string refusal(int32_t minFold, const std::string& pickName) const;

private:
    std::vector<int32_t> m_shots, m_stations;
    int64_t m_usable = 0;
};

// What a failed run says first when most, but not all, of the `traces` its extraction read hold no
// pick of the chosen version (`unpicked` of them): the usable picks (left out when below 0), the traces
// without a pick and the step to take; "" otherwise. Counts are written with thousands commas.
std::string delayTimeJob_pickVersionHint(int64_t usablePicks, const std::string& pickName, int64_t traces,
                                         int64_t unpicked);

// Why the crude pass gave the analysis nothing to start from, or "" when some cell of some branch
// got a velocity from its picks (a fit of more than ten picks whose apparent velocities lie
// between 800 and 100000 m/s). The velocity limits of the options only clip what it found.
// usablePicks and pickName go into the reason.
std::string delayTimeJob_crudeRefusal(const std::map<int32_t, std::shared_ptr<VelocityGrid_DT>>& grids,
                                      int64_t usablePicks, const std::string& pickName);

// Why the picks written to the scratch disk for the passes cannot be used: the first of the tables
// whose rows did not all reach the disk (a full disk, say), with the file and the system's reason;
// "" when every table was written whole. Read back, such a table would give picks that are not
// there, and the run would end with a reason that misleads.
std::string delayTimeJob_scratchRefusal(const std::vector<std::shared_ptr<DiskTable>>& tables);
// The same for the tables of the merge's last extraction, and first why it made none (no scratch
// folder for them: Program_Merge::analysis_refusal).
std::string delayTimeJob_scratchRefusal(const Program_Merge& merge, const std::vector<std::shared_ptr<DiskTable>>& tables);

// Why the solution is empty, or "" when some shot or station of some branch has a delay time:
// the last guard before a run writes its columns over the model.
std::string delayTimeJob_solutionRefusal(Table& shots, Table& stations, int32_t branchCount, int64_t usablePicks);

// Why a delay-time-only update (velocityUpdate false) or a velocity-only update cannot start on
// the model, or "": the first needs a refractor velocity on some shot or station, the second a
// velocity and a delay time. The model's name goes into the reason.
std::string delayTimeJob_partialUpdateRefusal(Table& shots, Table& stations, int32_t branchCount, bool velocityUpdate,
                                              const std::string& modelName);

// A worker's lock-free reader of its pick slice, made for `picks` when it has none for it yet and
// refreshed, so that it sees the slice as it stands now (it is read without the table's lock);
// a window it makes holds `rows` rows at a time.
DiskTable::ReadWindow& delayTimeJob_freshWindow(std::unique_ptr<DiskTable::ReadWindow>& window, DiskTable& picks,
                                                int64_t rows = DiskTable::WindowRows);

// The least delay time a row is given: a delay time is a cover thickness over a velocity, never
// zero or below.
inline constexpr float delayTimeJob_delayTimeFloor = 0.1f;

// Whether a working array's value is one: not the no-value marker −9999 (nor what an earlier
// shift of it left), and a number.
inline bool delayTimeJob_holdsValue(float value)
{
    return value > -9990.0f;
}

// The values of a working array's rows that hold one moved by `delta`; a row at the no-value marker
// keeps it, and a delay time (attribute DT_Key::DelayTime) is not moved below the floor.
void delayTimeJob_shiftValues(float* values, int64_t rows, int32_t attribute, double delta);

// The mean of a working array's values above 1 on the rows `use` takes; about 0 when there are
// none.
template <typename Use>
double delayTimeJob_meanAboveOne(const float* values, int64_t rows, const Use& use)
{
    double sum = 0;
    int64_t count = 0;
    for (int64_t r = 0; r < rows; ++r)
        if (values[r] > 1.0f && use(r)) {
            sum += values[r];
            ++count;
        }
    return sum / (1e-5 + static_cast<double>(count));
}

// Uphole and water-bottom corrections of both ends, along the current ray paths.
template <typename Wrapper>
void delayTimeJob_corrections(Wrapper& shots, Wrapper& stations, double waterVelocity)
{
    shots.upholeCorr_raypath();
    stations.upholeCorr_raypath();
    shots.waterBottomCorr_raypath(waterVelocity);
    stations.waterBottomCorr_raypath(waterVelocity);
}

// Runs `body` of every worker on a thread of its own and returns when all are done; `prepare`
// readies every worker, in order, before the first one starts.
template <typename Worker, typename Prepare>
void delayTimeJob_runWorkers(const std::vector<std::shared_ptr<Worker>>& workers, void (Worker::*body)(),
                             const Prepare& prepare)
{
    for (const auto& worker : workers)
        prepare(*worker);
    const auto count = static_cast<int32_t>(workers.size());
    BoundedRunner::run(count, count, [&](int32_t k) { ((*workers[static_cast<size_t>(k)]).*body)(); });
}

// The same with the workers' threads kept in `pool` (the caller's for the first, the pool's kept
// threads for the others).
template <typename Worker, typename Prepare>
void delayTimeJob_runWorkers(DelayTimeJob_Pool& pool, const std::vector<std::shared_ptr<Worker>>& workers,
                             void (Worker::*body)(), const Prepare& prepare)
{
    for (const auto& worker : workers)
        prepare(*worker);
    const auto count = static_cast<int32_t>(workers.size());
    pool.run(count, [&](int32_t k) { ((*workers[static_cast<size_t>(k)]).*body)(); });
}

// The picks fix only the sum of a shot's and a station's delay time: each branch's shots and
// stations are shifted to the mean of their two averages.
template <typename Wrapper>
void delayTimeJob_balanceDelayTimes(Wrapper& shots, Wrapper& stations, int32_t branchCount)
{
    for (int32_t b = 1; b <= branchCount; ++b) {
        const double u = shots.average_useMinOff(DT_Key::DelayTime, b, 1000);
        const double v = stations.average_useMinOff(DT_Key::DelayTime, b, 1000);
        const double m = 0.5 * u + 0.5 * v;
        shots.shift(DT_Key::DelayTime, b, m - u);
        stations.shift(DT_Key::DelayTime, b, m - v);
    }
}

} // namespace Velmora
