#include "Job/TraceTableModJob.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Gather/StreamBatchPickData.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/Iterator_TraceTable.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace Velmora {

namespace {

// Method 1: the point must lie inside; 2: outside; anything else tests nothing.
bool polygonPasses(Polygon& polygon, int32_t method, double x, double y)
{
    if (method == 1)
        return polygon.contains(x, y);
    if (method == 2)
        return !polygon.contains(x, y);
    return true;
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
    // Neither has a rule: each changes nothing and says so, and the result is that of the
    // edits the job did make.
    if (m_options->tree_exists("TraceUnkill"))
        status_AddComment("TraceUnkill changes nothing: no trace was unkilled");
    if (m_options->tree_exists("PickKillUsingTrend"))
        status_AddComment("PickKillUsingTrend changes nothing: no pick was tested against the trend");
    run_merge();
    if (!status_IsFailed())
        status_SetMap("Result", "Success");
}

void TraceTableModJob::run_merge()
{
    std::cout << "TraceTableModJob::run_merge() " << std::endl;
    std::vector<std::unique_ptr<TraceTableModJob>> workers;
    const int count = m_merge->connector_count();
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<TraceTableModJob>(false);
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
        workers[static_cast<size_t>(k)]->run_thread();
    });
}

void TraceTableModJob::run_thread()
{
    if (!m_connection)
        return;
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

    // "TraceUnkill" and "PickKillUsingTrend" have no rule and take no part: naming their
    // columns here would send the kill's or the copy's values into them.
    std::vector<std::string> columns = {"ShotID", "StationID"};
    std::string current;
    std::string pickFrom, pickTo, pickKill;
    const bool copy = m_options->tree_exists("PickCopy");
    const bool kill = m_options->tree_exists("PickKill");
    if (copy) {
        auto c = m_options->tree_get("PickCopy");
        pickFrom = c->value_get("Pick_From", "");
        pickTo = c->value_get("Pick_To", "");
        columns.push_back(pickFrom);
        columns.push_back(pickTo);
        current = pickTo;
    }
    if (kill) {
        pickKill = m_options->tree_get("PickKill")->value_get("Pick", "");
        columns.push_back(pickKill);
        current = pickKill;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_connection->m_mutex);
        m_connection->m_tt_columns = columns;
    }
    if (!copy && !kill)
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
        const int32_t colKill = pickKill.empty() ? -9999 : table->column_indexIfValid(pickKill, -9999);
        const int32_t colFrom = pickFrom.empty() ? -9999 : table->column_indexIfValid(pickFrom, -9999);
        const int32_t colTo = pickTo.empty() ? -9999 : table->column_indexIfValid(pickTo, -9999);
        Iterator_TraceTable it(m_shotTable, m_stationTable, table);

        auto picks = std::make_shared<StreamBatchPickData_File>();
        const bool killActive = kill && colKill != -9999;
        const bool copyActive = copy && colFrom != -9999 && colTo != -9999;
        if (copyActive || killActive)
            picks->PickName = current;
        auto put = [&](int64_t row, float value) {
            if (picks->Map.empty()) {
                picks->MinCounter = row;
                picks->MaxCounter = row;
            }
            picks->MinCounter = std::min(picks->MinCounter, row);
            picks->MaxCounter = std::max(picks->MaxCounter, row);
            picks->Map[row] = value;
        };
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
            if (killActive)
                put(row, -9999.0f);
            if (copyActive) {
                const float value = table->getFloat(static_cast<size_t>(it.m_row), static_cast<size_t>(colFrom));
                ++numCopy;
                if (value > 0)
                    ++numCopyValid;
                put(row, value);
            }
        }
        std::cout << "TraceTableModJob::run_thread() " << " ID " << m_connectionIndex << " row " << s
                  << " picks->total() " << picks->total() << " picks->PickName " << picks->PickName << " num_copy "
                  << numCopy << " num_copy_valid " << numCopyValid << std::endl;
        if (picks->total() > 0)
            m_connection->update_trace_column(picks);
    }
}

} // namespace Velmora
