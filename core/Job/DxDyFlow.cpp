/*
 * Turns a finished dx/dy sort into a set of prepared workers, one for each share of the sort's
 * x-index columns. The order in run matters: the merge is opened first, then optional models are
 * looked up, the sort's description is read, plan splits the columns, and the workers are built
 * and started. One class plays both parts: the parent goes through run, while a worker is built
 * with flag false, filled through its fields and entered through run_new. Workers hold the same
 * merge pointer but each has its own options clone, stream data and sequence.
 */
#include "Job/DxDyFlow.h"

#include "AANS/AANS_Model.h"
#include "DelayTime/Model_DT.h"
#include "Job/WorkerSequence.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrendData.h"
#include "Seismic/DXDY_Sort.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamSharedData.h"
#include "VNS/TomoVNS.h"

#include <iostream>

namespace Velmora {

DxDyFlow::DxDyFlow(bool flag)
    : Job_Base(flag)
{
}

// Shares are equal in length, so a late one can reach past maxX: for columns 0 to 9 and 4 threads,
// each is 3 and the shares start at 0, 3, 6 and 9, the last spanning 9 to 11. An empty range or a
// thread count below 1 gives no shares.
std::vector<std::pair<int32_t, int32_t>> DxDyFlow::plan(int32_t minX, int32_t maxX, int32_t threads)
{
    std::vector<std::pair<int32_t, int32_t>> shares;
    const int32_t columns = maxX - minX + 1;
    if (columns <= 0 || threads <= 0)
        return shares;
    const int32_t each = columns / threads + (columns % threads != 0 ? 1 : 0);
    for (int32_t t = 0; t < threads; ++t)
        shares.emplace_back(minX + t * each, each);
    return shares;
}

void DxDyFlow::run()
{
    status_SetJob("Process gathers");
    status_SetMap("JobName", "Process gathers");
    m_flowOptions = m_options;
    status_SetJob("Processing flow");
    status_Current("Loop over gathers");
    m_merge = merge_fromOptions(m_options, [this](const std::string& reason) { status_Fail(reason); });
    if (!m_merge)
        return;
    auto shots = m_merge->geometry_Shot();
    auto easting = shots->column_range("Easting", false);
    auto northing = shots->column_range("Northing", false);

    // A missing key yields an empty name and the lookup is skipped. A name the merge does not hold
    // is passed over too, so a model is optional and its absence does not fail the job.
    auto modelName = [this](const char* key) {
        return m_options->value_exists(key) ? m_options->value_get(key, "") : std::string();
    };
    const std::string aans = modelName("ModelName_AANS");
    if (!aans.empty() && m_merge->aans_exists(aans))
        m_modelAANS = m_merge->aans_get(aans, false);
    const std::string vns = modelName("ModelName_VNS");
    if (!vns.empty() && m_merge->vns_exists(vns))
        m_modelVNS = m_merge->vns_get(vns, false);
    const std::string dt = modelName("ModelName_DelayTime");
    if (!dt.empty() && m_merge->delayTime_exists(dt))
        m_modelDT = m_merge->delayTime(dt, false);
    if (m_merge->m_moveoutTrend && !m_merge->m_moveoutTrend->m_locations.empty())
        m_options->buffer_MoveoutTrendData_put("Trend", m_merge->m_moveoutTrend);

    // The sort folder is a finished sort: its description holds the bin size and index ranges.
    m_sortName = m_options->value_get("SortName", "");
    const std::string sortPath = m_options->value_get("SortPath", "");
    auto& fs = QuandorFileSystem::singleton();
    if (sortPath.empty() || !fs.file_exists(sortPath + "/description")) {
        status_Fail("no dx/dy sort description in " + sortPath);
        return;
    }
    DXDY_Sort sort(sortPath, false);
    m_binSize = sort.m_binSize;
    // The defaults 0 and -1 make -1 - 0 + 1 = 0 columns, so a description without these keys gives
    // no shares and ends in the failure below.
    const int32_t minX = sort.m_description->value_getInt32("MinIndexX", 0);
    const int32_t maxX = sort.m_description->value_getInt32("MaxIndexX", -1);
    m_minY = sort.m_description->value_getInt32("MinIndexY", 0);
    m_maxY = sort.m_description->value_getInt32("MaxIndexY", -1);
    const int32_t threads = m_options->value_getInt32_Range("ThreadCount", 4, 1, 128);
    const auto shares = plan(minX, maxX, threads);
    if (shares.empty()) {
        status_Fail("the dx/dy sort " + sortPath + " holds no x-index column");
        return;
    }
    auto stream = m_options->buffer_exists("Stream") ? m_options->buffer_get("Stream") : nullptr;
    m_lineRadius = m_options->value_getDouble_Range("line_radius", 400.0, 25.0, 2000.0);
    // True when the shots spread further in northing than in easting, for example 9000 against
    // 2000; equal extents give false.
    const bool northSouth = (easting->m_max - easting->m_min) < (northing->m_max - northing->m_min);
    m_northSouth = northSouth;

    std::vector<std::unique_ptr<DxDyFlow>> workers;
    for (int32_t t = 0; t < threads; ++t) {
        auto worker = std::make_unique<DxDyFlow>(false);
        worker->m_options = m_options->clone();
        worker->m_threadIndex = t;
        worker->m_firstX = shares[static_cast<size_t>(t)].first;
        worker->m_countX = shares[static_cast<size_t>(t)].second;
        worker->m_minY = m_minY;
        worker->m_maxY = m_maxY;
        worker->m_binSize = m_binSize;
        worker->m_sortName = m_sortName;
        worker->m_lineRadius = m_lineRadius;
        worker->m_merge = m_merge;
        worker->m_eastingRange = Bounds::instance();
        worker->m_eastingRange->expand(easting);
        worker->m_northingRange = Bounds::instance();
        worker->m_northingRange->expand(northing);
        worker->m_northSouth = northSouth;
        worker->m_shared = std::make_shared<StreamSharedData>();
        // Set before workerSequence receives the shared data, so the sequence is built with the
        // merge already in place.
        worker->m_shared->m_merge = m_merge;
        worker->m_sequence = workerSequence(worker->m_shared, stream, true);
        workers.push_back(std::move(worker));
    }
    const auto count = static_cast<int32_t>(workers.size());
    // The tasks refer to the local workers vector, so this relies on the runner returning only
    // after the last task has ended.
    BoundedRunner::run(count, count, [&](int32_t k) { workers[static_cast<size_t>(k)]->run_new(); });
}

} // namespace Velmora
