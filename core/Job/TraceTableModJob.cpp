#include "Job/TraceTableModJob.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Gather/StreamBatchPickData.h"
#include "Refraction/MoveoutTrendData.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/Iterator_TraceTable.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <iostream>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace Velmora {

namespace {

constexpr float kNoPick = -9999.0f;

// Method 1: the point must lie inside; 2: outside; anything else tests nothing.
bool polygonPasses(Polygon& polygon, int32_t method, double x, double y)
{
    if (method == 1)
        return polygon.contains(x, y);
    if (method == 2)
        return !polygon.contains(x, y);
    return true;
}

// A whole number without decimals, anything else with three (C locale).
std::string number(double value)
{
    if (std::fabs(value - std::round(value)) < 1e-9)
        return std::to_string(std::llround(value));
    return Tools_Strings::toStr(value, 3);
}

// The trend kill's tolerance as the request gives it, clamped; text that is not a number takes
// the default.
double maxErrorOf(DataStore& operation)
{
    double value = operation.value_getDouble("MaxError", TraceTableModJob::s_maxErrorDefault);
    if (!std::isfinite(value))
        value = TraceTableModJob::s_maxErrorDefault;
    return std::clamp(value, TraceTableModJob::s_maxErrorMin, TraceTableModJob::s_maxErrorMax);
}

// The values one window sends back, one set per column: an operation writes only its own column,
// and two operations on one column meet in one set (the later write of a row wins).
class ColumnEdits {
public:
    void put(const std::string& column, int64_t row, float value)
    {
        auto& set = m_sets[column];
        if (!set) {
            set = std::make_shared<StreamBatchPickData_File>();
            set->PickName = column;
        }
        if (set->Map.empty()) {
            set->MinCounter = row;
            set->MaxCounter = row;
        }
        set->MinCounter = std::min(set->MinCounter, row);
        set->MaxCounter = std::max(set->MaxCounter, row);
        set->Map[row] = value;
    }
    // The value this window already gives the row in that column, if any.
    bool pending(const std::string& column, int64_t row, float& value) const
    {
        const auto set = m_sets.find(column);
        if (set == m_sets.end())
            return false;
        const auto it = set->second->Map.find(row);
        if (it == set->second->Map.end())
            return false;
        value = it->second;
        return true;
    }
    int64_t total() const
    {
        int64_t n = 0;
        for (const auto& [column, set] : m_sets)
            n += set->total();
        return n;
    }
    std::string names() const
    {
        std::string text;
        for (const auto& [column, set] : m_sets)
            text += (text.empty() ? "" : ",") + column;
        return text;
    }
    const std::map<std::string, std::shared_ptr<StreamBatchPickData_File>>& sets() const { return m_sets; }

private:
    std::map<std::string, std::shared_ptr<StreamBatchPickData_File>> m_sets;
};

} // namespace

// A folder's exclusive lock is its holder thread's: each worker locks its own table, in the order
// of the folders (the one a pick import and a whole-merge reader take them in), and every worker
// keeps its lock until all have ended, so that a reader of several tables meets all of the change
// or none of it. Nothing is changed unless every table was locked.
struct TraceTableModJob::Turns {
    explicit Turns(std::vector<std::string> folders) : m_folders(std::move(folders))
    {
        for (size_t k = 0; k < m_folders.size(); ++k)
            m_order.push_back(k);
        FolderLock::sortForLocking(m_order, [this](size_t k) { return m_folders[k]; });
    }

    // Takes worker k's lock in its turn and waits for every other worker's: false, with the lock
    // let go, when any table could not be locked for writing.
    bool take(size_t k, std::unique_ptr<FolderLock>& lock)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [&] { return m_order[m_next] == k; });
        guard.unlock();
        std::string failed;
        // A throw here would leave the later workers waiting for this turn: it fails the take.
        try {
            if (!m_failed) {
                lock = std::make_unique<FolderLock>(m_folders[k]);
                if (!lock->exclusive())
                    failed = "The trace table " + m_folders[k] + " cannot be locked for writing: " + lock->failure();
                // Under this lock no import writes the table: a journal here is a stopped one's, put
                // back only by an opening of the table, which this thread's lock would keep waiting.
                else if (PickJournal::leftIn(m_folders[k]))
                    failed = "The trace table " + m_folders[k] + " holds what a stopped pick import left: open the "
                             "merge again and repeat the edit";
            }
        } catch (const std::exception& e) {
            failed = "The trace table " + m_folders[k] + " cannot be locked for writing: " + e.what();
        } catch (...) {
            failed = "The trace table " + m_folders[k] + " cannot be locked for writing";
        }
        guard.lock();
        if (!failed.empty() && !m_failed) {
            m_failed = true;
            m_refusal = failed;
        }
        ++m_next;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_next == m_order.size(); });
        if (m_failed)
            lock.reset();
        return !m_failed;
    }

    // Worker k has ended, however it left its work: its lock goes once every worker has ended.
    void end(std::unique_ptr<FolderLock>& lock)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        ++m_ended;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_ended == m_order.size(); });
        guard.unlock();
        lock.reset();
    }

    std::string refusal()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_refusal;
    }

private:
    std::vector<std::string> m_folders;
    std::vector<size_t> m_order;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_next = 0;
    size_t m_ended = 0;
    bool m_failed = false;
    std::string m_refusal;
};

namespace {

std::string rows(int64_t first, int64_t last)
{
    return first == last ? "row " + std::to_string(first) : "rows " + std::to_string(first) + " to " + std::to_string(last);
}

// What a worker's table holds after a job one of whose workers stopped.
std::string tableState(const TraceTableModJob& worker, const std::string& folder)
{
    const std::string table = "The trace table " + folder;
    if (worker.m_failure.empty())
        return table + (worker.m_wrote ? " holds the whole edit" : " is as it was: the edit changed nothing in it");
    if (!worker.m_wrote && !worker.m_writing)
        return table + " is as it was";
    const int64_t total = worker.m_connection ? worker.m_connection->m_trace_count : 0;
    const int64_t done = worker.m_rowsDone;
    // The window being written when the worker stopped may hold part of the edit.
    const int64_t doubtful =
        worker.m_writing ? std::min(total, done + std::max<int64_t>(1, TraceTableModJob::s_windowRows)) : done;
    std::string text = table;
    if (done > 0)
        text += " holds the edit in its " + rows(0, done - 1) + " only";
    if (doubtful > done)
        text += std::string(done > 0 ? "; its " : " may hold part of the edit in its ") + rows(done, doubtful - 1)
                + (done > 0 ? " may hold part of it" : "");
    if (doubtful < total)
        text += "; the rows from " + std::to_string(doubtful) + " on are as they were";
    return text;
}

} // namespace

TraceTableModJob::TraceTableModJob(bool flag)
    : Job_Base(flag)
{
}

std::string TraceTableModJob::processDescription()
{
    return "Modify table";
}

void TraceTableModJob::run()
{
    m_options->printContents("TraceTableModJob::run() ", true);
    status_SetJob("Modifying trace table");
    m_merge = merge_fromOptions(m_options, [this](const std::string& reason) { status_Fail(reason); });
    if (!m_merge) {
        std::cout << "TraceTableModJob::run() no merge" << std::endl;
        status_SendIPC();
        return;
    }
    // The trend kill is refused before anything changes when it has nothing to test against:
    // ending "Success" having tested no pick would tell the user the picks were good.
    if (m_options->tree_exists("PickKillUsingTrend")) {
        bool ok = false;
        std::shared_ptr<MoveoutTrendData> trend;
        if (m_options->buffer_exists("Trend"))
            trend = m_options->buffer_MoveoutTrendData_get("Trend", ok);
        if (!m_options->buffer_exists("Trend") || !ok || !trend) {
            status_Fail("Kill bad picks: the request holds no readable moveout trend; nothing was changed");
            status_SendIPC();
            return;
        }
        if (trend->numValid() == 0) {
            status_Fail("Kill bad picks: the moveout trend has no location with points; nothing was changed");
            status_SendIPC();
            return;
        }
    }
    run_merge();

    const Counts& c = m_counts;
    if (m_options->tree_exists("TraceUnkill"))
        status_AddComment("Unkill traces: " + std::to_string(c.unkilled) + " traces unkilled");
    if (m_options->tree_exists("PickCopy")) {
        auto copy = m_options->tree_get("PickCopy");
        status_AddComment("Copy picks: " + std::to_string(c.copied) + " values copied from "
                          + copy->value_get("Pick_From", "") + " to " + copy->value_get("Pick_To", "") + " ("
                          + std::to_string(c.copiedValid) + " of them picks)");
    }
    if (m_options->tree_exists("PickKill"))
        status_AddComment("Kill picks: " + std::to_string(c.killed) + " picks of "
                          + m_options->tree_get("PickKill")->value_get("Pick", "") + " killed");
    if (m_options->tree_exists("PickKillUsingTrend")) {
        auto trend = m_options->tree_get("PickKillUsingTrend");
        status_AddComment("Kill bad picks: " + std::to_string(c.trendKilled) + " of " + std::to_string(c.trendTested)
                          + " picks of " + trend->value_get("Pick", "") + " killed, farther than "
                          + number(maxErrorOf(*trend)) + " ms from the moveout trend");
    }
    if (!status_IsFailed())
        status_SetMap("Result", "Success");
}

void TraceTableModJob::run_merge()
{
    std::cout << "TraceTableModJob::run_merge() " << std::endl;
    std::vector<std::unique_ptr<TraceTableModJob>> workers;
    const int count = m_merge->connector_count();
    // Only a request that changes something locks the tables; a worker without a table takes no turn.
    const bool changes = m_options->tree_exists("TraceUnkill") || m_options->tree_exists("PickCopy")
                         || m_options->tree_exists("PickKill") || m_options->tree_exists("PickKillUsingTrend");
    std::vector<std::string> folders;
    std::vector<int32_t> turnOf(static_cast<size_t>(count), -1);
    for (int i = 0; changes && i < count; ++i) {
        const auto connection = m_merge->connector_get(i);
        const auto table = connection ? connection->trace_table() : nullptr;
        if (!table)
            continue;
        turnOf[static_cast<size_t>(i)] = static_cast<int32_t>(folders.size());
        folders.push_back(table->m_folder);
    }
    // One folder reached through two datasets (the same path twice, or a link) would have two
    // workers each wait for the other's lock, and write one file through two windows.
    for (size_t a = 0; a < folders.size(); ++a) {
        struct stat first {};
        if (::stat(folders[a].c_str(), &first) != 0)
            continue;
        for (size_t b = a + 1; b < folders.size(); ++b) {
            struct stat second {};
            if (::stat(folders[b].c_str(), &second) == 0 && second.st_dev == first.st_dev
                && second.st_ino == first.st_ino) {
                status_Fail("The trace table " + folders[b] + " is the table of two datasets of the merge (also "
                            + folders[a] + "); nothing was changed");
                return;
            }
        }
    }
    Turns turns(folders);
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<TraceTableModJob>(false);
        worker->m_turns = turnOf[static_cast<size_t>(i)] >= 0 ? &turns : nullptr;
        worker->m_turn = turnOf[static_cast<size_t>(i)];
        worker->m_options = m_options->clone();
        worker->m_connectionIndex = i;
        worker->m_merge = m_merge;
        worker->m_parent = this;
        worker->m_connection = m_merge->connector_get(i);
        worker->m_shotTable = m_merge->geometry_Shot()->clone_justGeometry();
        worker->m_stationTable = m_merge->geometry_Station()->clone_justGeometry();
        workers.push_back(std::move(worker));
    }
    // One thread per connection; the starts are spread s_startPauseMs apart.
    BoundedRunner::run(count, count, [&](int32_t k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(s_startPauseMs) * k);
        auto& worker = *workers[static_cast<size_t>(k)];
        std::unique_ptr<FolderLock> lock;
        if (worker.m_turns && !worker.m_turns->take(static_cast<size_t>(worker.m_turn), lock)) {
            worker.m_turns = nullptr; // it changes nothing
            return;
        }
        // The other workers wait in end() for this one: it ends its turn on every way out.
        struct EndTurn {
            TraceTableModJob& worker;
            std::unique_ptr<FolderLock>& lock;
            ~EndTurn()
            {
                if (worker.m_turns)
                    worker.m_turns->end(lock);
            }
        } endTurn{worker, lock};
        try {
            worker.run_thread(lock.get());
        } catch (const std::exception& e) {
            worker.m_failure = e.what();
        } catch (...) {
            worker.m_failure = "an unknown exception";
        }
        if (!worker.m_failure.empty())
            Errors::printLine("TraceTableModJob::run_merge() worker " + std::to_string(k) + " stopped: " + worker.m_failure);
    });
    if (!turns.refusal().empty())
        status_Fail(turns.refusal() + "; nothing was changed");
    // A worker that stopped fails the job; what each table holds now is said table by table.
    const auto stopped = std::find_if(workers.begin(), workers.end(), [](const auto& w) { return !w->m_failure.empty(); });
    if (stopped != workers.end()) {
        const auto tableOf = [&](const TraceTableModJob& w) {
            const int32_t turn = turnOf[static_cast<size_t>(w.m_connectionIndex)];
            return turn >= 0 ? folders[static_cast<size_t>(turn)] : std::string();
        };
        const std::string table = tableOf(**stopped);
        status_Fail("Modify table stopped: the edit of "
                    + (table.empty() ? "dataset " + std::to_string((*stopped)->m_connectionIndex) : "the trace table " + table)
                    + " failed (" + (*stopped)->m_failure + ")");
        for (const auto& worker : workers)
            if (const std::string folder = tableOf(*worker); !folder.empty())
                status_AddComment(tableState(*worker, folder));
    }
    for (const auto& worker : workers)
        m_counts += worker->m_counts;
}

void TraceTableModJob::run_thread(FolderLock* lock)
{
    if (!m_connection)
        return;
    // Each worker reads its own trend from its own options copy.
    std::shared_ptr<MoveoutTrendData> trend;
    if (m_options->buffer_exists("Trend")) {
        bool ok = false;
        trend = m_options->buffer_MoveoutTrendData_get("Trend", ok);
        if (!ok || (trend && trend->numValid() == 0))
            trend.reset();
    }
    // The branch test runs on this worker's own copy: the test keeps its results in the branch.
    std::shared_ptr<Branch> branch;
    if (m_options->value_exists("ModelName_DelayTime")) {
        const std::string name = m_options->value_get("ModelName_DelayTime", "");
        std::cout << "TraceTableModJob::run_thread() dt " << name << std::endl;
        if (m_merge->delayTime_exists(name)) {
            auto model = m_merge->delayTime(name, false);
            if (model) {
                std::cout << "TraceTableModJob::run_thread() dt valid" << std::endl;
                if (model->m_branch)
                    branch = model->m_branch->clone();
            }
        }
    }
    const bool branchTest = branch && branch->maxValidBranch() > 0;

    // Each operation keeps its own column name: the values it writes go to that column only.
    std::vector<std::string> columns = {"ShotID", "StationID"};
    auto load = [&columns](const std::string& name) {
        if (!name.empty() && std::find(columns.begin(), columns.end(), name) == columns.end())
            columns.push_back(name);
    };
    std::string pickFrom, pickTo, pickKill, pickTrend;
    double maxError = s_maxErrorDefault;
    const bool unkill = m_options->tree_exists("TraceUnkill");
    const bool copy = m_options->tree_exists("PickCopy");
    const bool kill = m_options->tree_exists("PickKill");
    const bool trendKill = m_options->tree_exists("PickKillUsingTrend") && trend;
    if (unkill)
        load(WG::Killed);
    if (copy) {
        auto c = m_options->tree_get("PickCopy");
        pickFrom = c->value_get("Pick_From", "");
        pickTo = c->value_get("Pick_To", "");
        load(pickFrom);
        load(pickTo);
    }
    if (kill) {
        pickKill = m_options->tree_get("PickKill")->value_get("Pick", "");
        load(pickKill);
    }
    if (trendKill) {
        auto t = m_options->tree_get("PickKillUsingTrend");
        pickTrend = t->value_get("Pick", "");
        maxError = maxErrorOf(*t);
        load(pickTrend);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_connection->m_mutex);
        m_connection->m_tt_columns = columns;
    }
    if (!unkill && !copy && !kill && !trendKill)
        return;

    const int32_t offsetMethod = m_options->value_getInt32("Offset_Method", 0);
    const double minOffset = m_options->value_getDouble("MinOffset", 0.0);
    const double maxOffset = m_options->value_getDouble("MaxOffset", 1000000.0);
    const int32_t shotMethod = m_options->value_getInt32("Polygon_ShotMethod", 0);
    const int32_t stationMethod = m_options->value_getInt32("Polygon_StationMethod", 0);
    const int32_t cdpMethod = m_options->value_getInt32("Polygon_CdpMethod", 0);
    std::shared_ptr<Polygon> polygon;
    if (m_options->buffer_exists("Polygon")) {
        polygon = m_options->buffer_Polygon_get("Polygon");
        if (polygon && polygon->size() < 3)
            polygon.reset();
    }
    if (m_connectionIndex == 0 && m_parent)
        m_parent->status_SetJob("Modifying trace table");

    const int64_t total = m_connection->m_trace_count;
    const int64_t window = std::max<int64_t>(1, s_windowRows);
    for (int64_t s = 0; s < total; s += window) {
        if (m_connectionIndex == 0 && m_parent)
            m_parent->status_Percent(static_cast<double>(s) * 100.0 / static_cast<double>(total));
        if (s_windowStep)
            s_windowStep(m_connectionIndex, s, false);
        std::shared_ptr<Table> table;
        {
            std::lock_guard<std::recursive_mutex> lock(m_connection->m_mutex);
            // The connection reads first .. last whenever last ≥ first: the last row is capped.
            m_connection->m_tt_first_row = s;
            m_connection->m_tt_last_row = std::min(s + window, total) - 1;
            m_connection->m_tt_step = 1;
            m_connection->trace_table_load();
            table = m_connection->m_tt_table;
            // The trace table holds the dataset's IDs; the geometry tables are the merge's.
            if (m_connection->m_shot_map)
                m_connection->m_shot_map->convertID_ChildToParent(table);
            if (m_connection->m_station_map)
                m_connection->m_station_map->convertID_ChildToParent(table);
        }
        auto columnOf = [&table](const std::string& name) {
            return name.empty() ? -9999 : table->column_indexIfValid(name, -9999);
        };
        const int32_t colKilled = unkill ? columnOf(WG::Killed) : -9999;
        const int32_t colKill = columnOf(pickKill);
        const int32_t colFrom = columnOf(pickFrom);
        const int32_t colTo = columnOf(pickTo);
        const int32_t colTrend = columnOf(pickTrend);
        Iterator_TraceTable it(m_shotTable, m_stationTable, table);
        // The unkill needs the killed traces, and the other operations edit them as they do
        // without it (their requests load no "Killed").
        it.m_skipKilledTraces = false;

        const bool unkillActive = unkill && colKilled != -9999;
        const bool killActive = kill && colKill != -9999;
        const bool copyActive = copy && colFrom != -9999 && colTo != -9999;
        const bool trendActive = trendKill && colTrend != -9999;
        ColumnEdits edits;
        // Counted into m_counts once the window is written: a worker that stops counts only
        // what reached its table.
        Counts found;
        int64_t numCopy = 0;
        int64_t numCopyValid = 0;
        while (it.next()) {
            const double offset = it.m_offset;
            if (offsetMethod == 1 && !(minOffset <= offset && offset <= maxOffset))
                continue;
            if (offsetMethod == 2 && !(offset < minOffset || offset > maxOffset))
                continue;
            if (polygon
                && !(polygonPasses(*polygon, shotMethod, it.m_shotX, it.m_shotY)
                     && polygonPasses(*polygon, stationMethod, it.m_stationX, it.m_stationY)
                     && polygonPasses(*polygon, cdpMethod, it.m_midX, it.m_midY)))
                continue;
            if (branchTest && branch->getBranch(it.m_midX, it.m_midY, offset) < 1)
                continue;
            const int64_t row = s + it.m_row;
            const auto tableRow = static_cast<size_t>(it.m_row);
            // The operations in their fixed order (unkill, kill, copy, trend kill), each on every
            // selected trace, killed or not, as it acts when the request holds it alone: the
            // unkill touches only "Killed", so the others act on the same traces with or
            // without it.
            // Only a trace that was killed is written: the others keep their bytes.
            if (unkillActive && it.m_traceKilled) {
                edits.put(WG::Killed, row, 0.0f);
                ++found.unkilled;
            }
            if (killActive) {
                if (table->getFloat(tableRow, static_cast<size_t>(colKill)) > 0)
                    ++found.killed;
                edits.put(pickKill, row, kNoPick);
            }
            if (copyActive) {
                // Written after the kill: on a column that both name, the copy wins. It copies
                // the values as read.
                const float value = table->getFloat(tableRow, static_cast<size_t>(colFrom));
                ++numCopy;
                if (value > 0)
                    ++numCopyValid;
                edits.put(pickTo, row, value);
            }
            if (trendActive) {
                // The pick as the operations before left it in this request.
                float value = table->getFloat(tableRow, static_cast<size_t>(colTrend));
                edits.pending(pickTrend, row, value);
                if (!(value > 0))
                    continue;
                // The trend is picked against the source-receiver distance, elevations
                // included (where both ends have one), on the gather flattened at its midpoint.
                const bool elevations = it.m_stationElevation != Iterator_ShotStation::NoValue
                                        && it.m_shotElevation != Iterator_ShotStation::NoValue;
                const double dz = elevations ? (it.m_stationElevation - it.m_stationDepth)
                                                   - (it.m_shotElevation - it.m_shotDepth)
                                             : 0.0;
                const double distance = std::sqrt(offset * offset + dz * dz);
                const double time = trend->getTime(it.m_midX, it.m_midY, distance, it.m_azimuth);
                if (time == -9999)
                    continue;
                ++found.trendTested;
                if (std::fabs(value - time) > maxError) {
                    edits.put(pickTrend, row, kNoPick);
                    ++found.trendKilled;
                }
            }
        }
        found.copied = numCopy;
        found.copiedValid = numCopyValid;
        // One whole line: the workers of the other tables print beside this one.
        Errors::printLine("TraceTableModJob::run_thread()  ID " + std::to_string(m_connectionIndex) + " row "
                          + std::to_string(s) + " picks->total() " + std::to_string(edits.total())
                          + " picks->PickName " + edits.names() + " num_copy " + std::to_string(numCopy)
                          + " num_copy_valid " + std::to_string(numCopyValid));
        m_writing = true;
        if (s_windowStep)
            s_windowStep(m_connectionIndex, s, true);
        bool wroteWindow = false;
        for (const auto& [column, set] : edits.sets())
            if (set->total() > 0) {
                // Readers of the table read their rows afresh after this job.
                if (lock)
                    lock->wrote();
                // A table that takes none of the values (no such column, a stopped write it
                // cannot put back now) stops this worker: the job fails with why.
                if (const std::string refused = m_connection->update_trace_column(set); !refused.empty()) {
                    m_writing = wroteWindow;
                    m_failure = refused;
                    return;
                }
                m_wrote = wroteWindow = true;
            }
        m_writing = false;
        m_rowsDone = std::min(s + window, total);
        m_counts += found;
    }
}

} // namespace Velmora
