/*
 * Carries the steps a delay-time run is built from: it sizes the slices of picks, corrects pick
 * times, moves delay times through an update, balance and interpolate cycle, and writes settings
 * and results into the model's history, grids and columns. Apart from the pick counts in
 * DelayTimeJob_PickFold, the functions keep no state and work on the objects handed to them. Delay
 * times live both in the wrappers' arrays and in the tables behind them, so the copies between the
 * two have to stay in their order. The checks before, during and after a run answer with a message
 * for the user, where an empty string means that the run may go on. Branches count from 1
 * throughout.
 */
#include "Job/DelayTime/DelayTimeJob_Common.h"

#include "DelayTime/Branch.h"
#include "Shared/Base/DT_Strings.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/date_time_update.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Tables/Table.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Shared/Arrays/Array_Double_2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velmora {

// The pattern must take exactly one double, since nothing else is passed to it. Text beyond 255
// characters is cut off, not overrun, because snprintf is given the buffer's size.
std::string delayTimeJob_format(const char* pattern, double value)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Table columns and grids are both looked up by this text, so a value written under one attribute
// and branch is found again only through the same pair.
std::string delayTimeJob_name(int32_t attribute, int32_t branch)
{
    return DT_Strings::singleton().name(attribute, branch);
}

int32_t delayTimeJob_minFold(const std::shared_ptr<DataStore>& options)
{
    return options->value_getInt32_Range("leMinFold", 5, 1, 10000000);
}

// The result is never null: when the options hold no "DTVL" buffer, or reading it yields nothing,
// a default-constructed set of limits takes its place, so callers can use it without a check.
std::shared_ptr<DelayTime_VelocityLimits> delayTimeJob_velocityLimits(const std::shared_ptr<DataStore>& options)
{
    std::shared_ptr<DelayTime_VelocityLimits> limits;
    if (options->buffer_exists("DTVL"))
        limits = DelayTime_VelocityLimits::instance(options->buffer_get("DTVL"));
    return limits ? limits : std::make_shared<DelayTime_VelocityLimits>();
}

// The minimum and maximum reach the history only when the branch's limits are applied; otherwise
// the line says that there are none, even if the entry holds numbers.
void delayTimeJob_historyVelocityLimits(Model_DT& model, DelayTime_VelocityLimits& limits, int32_t branch)
{
    const auto entry = limits.get(branch);
    if (entry->Apply) {
        char text[256];
        std::snprintf(text, sizeof text, "Branch %d velocity limits: %f to %f", branch, entry->Minimum,
                      entry->Maximum);
        model.history_add(text, false, false, false);
    } else {
        model.history_add("Branch " + std::to_string(branch) + ", no velocity limits ", false, false, false);
    }
}

void delayTimeJob_prepBranchLocations(const std::shared_ptr<DataStore>& options, Branch& branch,
                                      Program_Merge& merge)
{
    // The general preparation comes first for every run; the distance-based one follows only when
    // far branches are to be ignored, and works from the merge's shot and station geometry.
    branch.prepUseLocation(true);
    if (options->value_getBool("chkIgnoreFarBranch", false)) {
        const double distance = options->value_getDouble_Range("leBranchDist", 2000, 500, 10000000);
        branch.prepUseLocation(merge.geometry_Shot(), merge.geometry_Station(), distance);
    }
}

void delayTimeJob_addPickColumns(DiskTable& picks)
{
    for (const auto& column : delayTimeJob_pickColumns)
        picks.construct_addColumn(column.name, column.type);
    // Closes the column list, so each column has to be added before this call.
    picks.construct_finishedAddingColumns();
}

// Holds the count between 1 and 16: 0 processors give 1 worker, 12 give 12 and 64 give 16.
int32_t delayTimeJob_workerCount(int processors)
{
    // A machine that does not tell its processor count still gets one worker.
    return std::min(std::max(1, processors), 16);
}

// Rounds up, so a single pick beyond a full slice opens another one: delayTimeJob_slicePicks + 1
// picks make 2 slices. No picks, or a negative count, still make 1 slice, and beyond 16 the slices
// grow larger instead of more numerous.
int32_t delayTimeJob_sliceCount(int64_t picks)
{
    const int64_t slices = (std::max<int64_t>(picks, 0) + delayTimeJob_slicePicks - 1) / delayTimeJob_slicePicks;
    return static_cast<int32_t>(std::clamp<int64_t>(slices, 1, 16));
}

// The size is rounded up past the even share, so the slices together cover every row and the last
// ones may be short or empty. With 10 rows and 4 workers the size is 3, giving counts 3, 3, 3 and
// 1. With 4 rows and 4 workers it is 2, giving 2, 2, 0 and 0; worker 3 then has first = 6, beyond
// the rows, so use first only when count is above 0.
void delayTimeJob_sliceRows(int64_t rows, int32_t workers, int32_t worker, int64_t& first, int64_t& count)
{
    const int64_t size = rows / std::max(1, workers) + 1;
    first = static_cast<int64_t>(worker) * size;
    count = std::max<int64_t>(0, std::min(first + size, rows) - first);
}

// Both rows must be valid indices, as they are not checked here. The two water-bottom values are
// added to each other before they join the rest; floating-point sums depend on such grouping, so
// regrouping the terms can change the last bits of the corrected time.
float delayTimeJob_correctedTime(const DTJ_Wrapper& shots, const DTJ_Wrapper& stations, int32_t shotRow,
                                 int32_t stationRow, float pick)
{
    const double t = shots.m_upholeCorrData[shotRow] + stations.m_upholeCorrData[stationRow]
        + static_cast<double>(pick)
        + (shots.m_waterBottomCorrData[shotRow] + stations.m_waterBottomCorrData[stationRow]);
    return static_cast<float>(t);
}

// The arrays are loaded from the tables before the clearing, because the copy back at the end
// writes the arrays over the tables: without the load it would write whatever the arrays held
// before. After it, tables and arrays agree on the cleared state.
void delayTimeJob_startDelayTimePass(DTJ_Wrapper& shots, DTJ_Wrapper& stations, double waterVelocity)
{
    delayTimeJob_corrections(shots, stations, waterVelocity);
    stations.copyFromTableToData();
    shots.copyFromTableToData();
    shots.clearDT();
    stations.clearDT();
    stations.copyFromDataToTable();
    shots.copyFromDataToTable();
}

// One iteration's end, in a fixed order: update the arrays, balance shots against stations, write
// the tables, interpolate there, and read the delay times back. The interpolator works on columns
// by name, so it would see the previous iteration's values if the arrays were not written first.
void delayTimeJob_finishDelayTimeIteration(DTJ_Wrapper& shots, DTJ_Wrapper& stations,
                                           Interpolator_Geometry& interpolator, int32_t branchCount,
                                           int32_t minFold, bool first, bool last)
{
    // The first iteration passes 0.5 to both updates and each later one 0.95; shots and stations
    // have to get the same factor.
    const double damping = first ? 0.5 : 0.95;
    shots.updateDT(minFold, damping);
    stations.updateDT(minFold, damping);
    if (last) {
        // Geometry errors are updated in the last iteration only, and before the write to the
        // tables so that this write can carry them.
        shots.updateGeomErr();
        stations.updateGeomErr();
    }
    delayTimeJob_balanceDelayTimes(shots, stations, branchCount);
    stations.copyFromDataToTable();
    shots.copyFromDataToTable();
    for (int32_t b = 1; b <= branchCount; ++b) {
        interpolator.interpolate(delayTimeJob_name(DT_Key::DelayTime, b), 1, 10000, delayTimeJob_name(DT_Key::Count, b), minFold, 1e9);
        // Only the delay time of this branch is read back, since it is the column just
        // interpolated; without this the arrays would enter the next iteration with the values
        // from before the interpolation.
        shots.copyFromTableToData(DT_Key::DelayTime, b);
        stations.copyFromTableToData(DT_Key::DelayTime, b);
    }
}

// Rows without a value stay as they are, so a shift does not turn the no-value marker into a
// number. Only delay times are held at the floor; a value raised to it has lost its distance from
// the others, so shifting back by -delta does not restore it.
void delayTimeJob_shiftValues(float* values, int64_t rows, int32_t attribute, double delta)
{
    const bool delay = attribute == DT_Key::DelayTime;
    for (int64_t r = 0; r < rows; ++r) {
        if (!delayTimeJob_holdsValue(values[r]))
            continue;
        float shifted = static_cast<float>(values[r] + delta);
        if (delay && shifted < delayTimeJob_delayTimeFloor)
            shifted = delayTimeJob_delayTimeFloor;
        values[r] = shifted;
    }
}

void delayTimeJob_recordUpdate(Model_Base& model, double averageError)
{
    model.m_options->value_putDouble(WG::UpdateError, averageError);
    model.m_options->value_put(WG::UpdateTime, date_time_update());
}

// The grids must already exist for each branch, since the looked-up grid is used without a check.
void delayTimeJob_clearAnisotropyGrids(Model_DT& model, int32_t branchCount)
{
    for (int32_t b = 1; b <= branchCount; ++b)
        for (const int32_t attribute : {2, 3})
            model.grid_get(delayTimeJob_name(attribute, b))->clear(0.0f);
}

// Creation comes before smoothing because the smoothing fetches the new grid from the model by the
// same name.
void delayTimeJob_delayTimeGrids(Model_DT& model, int32_t branchCount)
{
    for (int32_t b = 1; b <= branchCount; ++b) {
        const std::string name = delayTimeJob_name(DT_Key::DelayTime, b);
        model.grid_CreateFromTables(name, 1, 25000);
        model.grid_get(name)->smooth(5);
    }
}

void delayTimeJob_saveColumns(Model_DT& model, int32_t branchCount)
{
    model.geom_columnSave("GeometryError_Azimuth");
    model.geom_columnSave("GeometryError_Distance");
    for (int32_t b = 1; b <= branchCount; ++b)
        for (const int32_t attribute : {0, 1, 5, 6})
            model.geom_columnSave(delayTimeJob_name(attribute, b));
}

// Meant to be asked before the work starts, so that a long analysis is not computed for a model
// that cannot be stored. It is an early answer only: the model's state can change between this
// look and the save.
std::string delayTimeJob_saveRefusal(Model_Base& model, const std::string& modelName)
{
    if (!model.m_hasFolder)
        return {}; // a model without a folder saves nothing
    // Held only for the look: the save takes the lock again when it commits.
    std::string refusal;
    const auto lock = ModelSaveSet::settle(model.m_path, refusal, FolderLock::Use::Change);
    if (refusal.empty())
        return {};
    return "The delay time model \"" + modelName + "\" cannot be saved, so the analysis did not run: " + refusal;
}

std::string delayTimeJob_saveFailure(const Model_Base& model, const std::string& modelName, const std::string& reason)
{
    const std::string named = "The delay time model \"" + modelName + "\"";
    return model.save_jobFailure(named, named + " could not be saved: " + reason);
}

// Methods other than 1 and 2 leave no trace in the history. Method 1 reports the linear factor and
// method 2 the nonlinear one; the factor of the other method is ignored.
void delayTimeJob_historyCompression(Model_DT& model, int32_t method, double linearFactor, double nonlinearFactor,
                                     bool afterGradient)
{
    if (method != 1 && method != 2)
        return;
    const bool linear = method == 1;
    model.history_add(linear ? "Linear velocity compression applied:" : "Nonlinear velocity compression applied:",
                      false, false, false);
    model.history_add(delayTimeJob_format("     Compression scalar: %f", linear ? linearFactor : nonlinearFactor),
                      false, false, false);
    if (afterGradient)
        model.history_add("     Compression applied after gradient", false, false, false);
}

DiskTable::ReadWindow& delayTimeJob_freshWindow(std::unique_ptr<DiskTable::ReadWindow>& window, DiskTable& picks,
                                                int64_t rows)
{
    // A window is made anew only when there is none or when it belongs to another table, compared
    // by address. For the same table the old window stays, along with its size, so a different
    // `rows` has no effect then.
    if (!window || &window->table() != &picks)
        window = std::make_unique<DiskTable::ReadWindow>(picks, rows);
    // Done on each call, also for a window kept from before, so that a pass does not start on rows
    // buffered earlier. The returned reference lasts only as long as `window` keeps this object.
    window->refresh();
    return *window;
}

namespace {

// Copies velocity, error and count of each branch, keyed by column name. A column the table lacks
// gets no entry, so restoring later leaves it alone.
std::map<std::string, std::vector<double>> keepColumns(Table& table, int32_t branchCount)
{
    std::map<std::string, std::vector<double>> kept;
    for (int32_t b = 1; b <= branchCount; ++b)
        for (const int32_t attribute : {DT_Key::Velocity, DT_Key::Error, DT_Key::Count}) {
            const std::string name = delayTimeJob_name(attribute, b);
            if (!table.column_exists(name))
                continue;
            const auto c = static_cast<size_t>(table.column_index(name, DataType::Float64));
            std::vector<double>& values = kept[name];
            values.reserve(table.row_count());
            for (uint64_t r = 0; r < table.row_count(); ++r)
                values.push_back(table.getDouble(r, c));
        }
    return kept;
}

void restoreColumns(const std::map<std::string, std::vector<double>>& kept, Table& table)
{
    for (const auto& [name, values] : kept) {
        // The index is looked up again instead of being kept with the values, as a column's
        // position may differ by the time of the restore.
        const auto c = static_cast<size_t>(table.column_index(name, DataType::Float64));
        // Holds the loop to rows that both sides have: 100 kept values and a table of 120 rows
        // restore the first 100 and leave the last 20 untouched.
        const uint64_t rows = std::min<uint64_t>(table.row_count(), values.size());
        for (uint64_t r = 0; r < rows; ++r)
            table.putDouble(r, c, values[r]);
    }
}

} // namespace

// Delay times are not part of the copy, so a later restore brings back velocities, errors and
// counts but leaves the delay times as they then are.
DelayTimeJob_VelocityColumns delayTimeJob_keepVelocities(Table& shots, Table& stations, int32_t branchCount)
{
    return {keepColumns(shots, branchCount), keepColumns(stations, branchCount)};
}

void delayTimeJob_restoreVelocities(const DelayTimeJob_VelocityColumns& kept, Table& shots, Table& stations)
{
    restoreColumns(kept.shots, shots);
    restoreColumns(kept.stations, stations);
}

} // namespace Velmora

namespace Velmora {

// ---- checks before anything of a run is saved ---------------------------------------------------

DelayTimeJob_PickFold::DelayTimeJob_PickFold(int64_t shotRows, int64_t stationRows)
    : m_shots(static_cast<size_t>(std::max<int64_t>(shotRows, 0)), 0),
      m_stations(static_cast<size_t>(std::max<int64_t>(stationRows, 0)), 0)
{
}

// A pick counts once for its shot, once for its station and once in the total, or not at all: the
// tests all come before the first increment. Rows count from 0 and branches from 1. Writing the
// tests as !(offset > 0) also turns away NaN, which `offset <= 0` would let through.
bool DelayTimeJob_PickFold::add(int64_t shotRow, int64_t stationRow, int32_t branch, int32_t branchCount,
                                double offset, double pick)
{
    if (shotRow < 0 || shotRow >= static_cast<int64_t>(m_shots.size()) || stationRow < 0
        || stationRow >= static_cast<int64_t>(m_stations.size()) || branch < 1 || branch > branchCount
        || !(offset > 0) || !(pick > 0))
        return false;
    ++m_shots[static_cast<size_t>(shotRow)];
    ++m_stations[static_cast<size_t>(stationRow)];
    ++m_usable;
    return true;
}

int32_t DelayTimeJob_PickFold::mostOnAShot() const
{
    // An empty vector needs its own answer, because max_element then returns the end, which must
    // not be dereferenced.
    return m_shots.empty() ? 0 : *std::max_element(m_shots.begin(), m_shots.end());
}

int32_t DelayTimeJob_PickFold::mostOnAStation() const
{
    return m_stations.empty() ? 0 : *std::max_element(m_stations.begin(), m_stations.end());
}

// One shot or one station with enough picks is sufficient. With a minimum of 5, a best shot of 3
// and a best station of 7 pass, while 3 and 4 give the message.
std::string DelayTimeJob_PickFold::refusal(int32_t minFold, const std::string& pickName) const
{
    const int32_t shot = mostOnAShot();
    const int32_t station = mostOnAStation();
    if (shot >= minFold || station >= minFold)
        return "";
    return "Not enough usable picks: " + std::to_string(m_usable) + " usable picks of \"" + pickName
        + "\", at most " + std::to_string(shot) + " on a shot and " + std::to_string(station)
        + " on a station, fewer than the minimum of " + std::to_string(minFold)
        + " valid picks per shot/station. Likely cause: the picks are not saved in the merge or lie outside "
          "the refractor branches; check the pick version and the branch offsets, or lower the minimum.";
}

namespace {

std::string withCommas(int64_t n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three, but not in front
        // of the first. For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving
        // 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

// The first table with a write failure supplies the text; null entries in the list are passed
// over.
std::string delayTimeJob_scratchRefusal(const std::vector<std::shared_ptr<DiskTable>>& tables)
{
    for (const auto& table : tables) {
        const std::string failure = table ? table->write_failure() : std::string();
        if (!failure.empty())
            return "The picks could not be written to the scratch disk: " + failure;
    }
    return "";
}

std::string delayTimeJob_scratchRefusal(const Program_Merge& merge, const std::vector<std::shared_ptr<DiskTable>>& tables)
{
    // The merge's own refusal comes first and hides a scratch failure, so the user is told one
    // reason at a time.
    if (!merge.analysis_refusal().empty())
        return merge.analysis_refusal();
    return delayTimeJob_scratchRefusal(tables);
}

// Speaks up only when more than half of the traces, but not all, lack a pick. Of 1000 traces, 500
// without a pick give no hint, 501 do, and 1000 do not.
std::string delayTimeJob_pickVersionHint(int64_t usablePicks, const std::string& pickName, int64_t traces,
                                         int64_t unpicked)
{
    // A version without a single pick has its own reason ("no pick of ..."), which says it all.
    if (traces < 1 || unpicked * 2 <= traces || unpicked >= traces)
        return "";
    // A negative number of usable picks selects the wording that leaves that number out; 0 is a
    // real count and is printed.
    if (usablePicks < 0)
        return withCommas(unpicked) + " of " + withCommas(traces) + " traces have no pick of \"" + pickName
            + "\"; choose the version you picked.";
    return withCommas(usablePicks) + " usable picks of \"" + pickName + "\": " + withCommas(unpicked)
        + " traces have no pick in this version; choose the version you picked.";
}

// A single fitted cell in any branch's grid is enough to go on, so an empty result does not
// promise a velocity for each branch. Grids that are null or have no cells are skipped, and an
// empty map leads to the refusal.
std::string delayTimeJob_crudeRefusal(const std::map<int32_t, std::shared_ptr<VelocityGrid_DT>>& grids,
                                      int64_t usablePicks, const std::string& pickName)
{
    for (const auto& [b, grid] : grids) {
        if (!grid || !grid->hasCells())
            continue;
        const auto sums = grid->get("CrudeSum");
        const auto velocity = grid->get("Velocity");
        for (int32_t i = 0; i < grid->m_nx; ++i)
            for (int32_t j = 0; j < grid->m_ny; ++j)
                // crude_finish fits a cell from more than ten picks.
                if (sums->m_data[i][j] > 10 && velocity->m_data[i][j] > 0)
                    return "";
    }
    return "No refractor velocity to start from: " + std::to_string(usablePicks) + " usable picks of \""
        + pickName
        + "\", none fits a velocity (apparent velocities of 800 to 100000 m/s, more than ten picks per cell)."
          " Likely cause: the picks are late or early (the traces' time zero, a recording delay not applied)"
          " or too few per area.";
}

namespace {

// Whether some shot or station of some branch holds a value of the column: not the no-value
// marker (nor what single precision makes of it), and above 0 where `positive` asks for it.
bool delayTimeJob_anyValue(Table& shots, Table& stations, int32_t branchCount, int32_t key, bool positive)
{
    for (Table* table : {&shots, &stations})
        for (int32_t b = 1; b <= branchCount; ++b) {
            // A table without this branch's column counts as holding no value there, and the
            // search goes on with the next branch.
            const int32_t c = table->column_indexIfValid(delayTimeJob_name(key, b), -1);
            if (c < 0)
                continue;
            for (size_t r = 0; r < table->row_count(); ++r) {
                const double v = table->getDouble(r, static_cast<size_t>(c));
                // NaN and infinities do not count as values. A delay time of 0 or -12.5 does, as
                // `positive` is false for those, while the same number in a velocity column does
                // not.
                if (std::isfinite(v) && v > -9990 && (!positive || v > 0))
                    return true;
            }
        }
    return false;
}

} // namespace

// The two searches span all branches and both tables, so one value anywhere satisfies each of
// them; this does not show that every branch has what the update needs.
std::string delayTimeJob_partialUpdateRefusal(Table& shots, Table& stations, int32_t branchCount, bool velocityUpdate,
                                              const std::string& modelName)
{
    const bool velocities = delayTimeJob_anyValue(shots, stations, branchCount, DT_Key::Velocity, true);
    const bool delayTimes = delayTimeJob_anyValue(shots, stations, branchCount, DT_Key::DelayTime, false);
    // A delay-time update starts from the velocities, a velocity update from both.
    if (velocities && (delayTimes || !velocityUpdate))
        return "";
    // Names just what this update lacks. If both are missing, a delay-time update mentions only
    // the velocities, because it does not need the other. The last case is reached only by a
    // velocity update that has velocities but no delay times.
    const std::string missing = !velocities && velocityUpdate && !delayTimes ? "no refractor velocities and no delay times"
        : !velocities                                                        ? "no refractor velocities"
                                                                             : "no delay times";
    return std::string(velocityUpdate ? "Cannot update velocities only" : "Cannot update delay times only")
        + ": the delay time model \"" + modelName + "\" has " + missing
        + " yet, and this update starts from them. Run \"Perform standard delay time analysis\" first.";
}

// To be asked once the solution stands in the tables, since it reads them and not the wrappers'
// arrays. One delay time at any shot or station, in any branch, counts as a solution, even if it
// is 0.
std::string delayTimeJob_solutionRefusal(Table& shots, Table& stations, int32_t branchCount, int64_t usablePicks)
{
    if (delayTimeJob_anyValue(shots, stations, branchCount, DT_Key::DelayTime, false))
        return "";
    return "The analysis solved no delay time from " + std::to_string(usablePicks)
        + " usable picks: every shot and station is below the minimum fold. Likely cause: too few picks per"
          " shot/station, or picks late or early.";
}

} // namespace Velmora
