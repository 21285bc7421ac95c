/*
 * Builds one dx/dy sort for each connection of a merge, the connections being worked on side by
 * side. The parent goes from run to run_merge, which fixes the offset limit, bin size and name,
 * makes one child of the same class per connection and starts run_thread on each. A child reads
 * its gathers in table order, refreshes their geometry, cuts them to the offset window and appends
 * them to its own sort manager, from which the connection finally creates the sort. Children leave
 * their outcome in m_failure, and the parent reports it once they have run.
 */
#include "Job/DxDySort.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Job/OffsetWindow.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Seismic_Connection.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

namespace Velmora {

DxDySort::DxDySort(bool flag)
    : Job_Base(flag)
{
}

std::string DxDySort::processDescription()
{
    return "DX/DY sort";
}

// The name carries both settings, so 20000 and 100 give Offset_20000_BinSize_100. Two 32-bit
// numbers at their longest still fit the buffer.
std::string DxDySort::sortName(int32_t maxOffset, int32_t binSize)
{
    char name[96];
    std::snprintf(name, sizeof name, "Offset_%d_BinSize_%d", maxOffset, binSize);
    return name;
}

void DxDySort::run()
{
    m_options->printContents("DxDySort::run()", true);
    status_SetJob("Generate DX/DY sorts");
    status_Current("Scanning files");
    m_merge = merge_fromOptions(m_options, [this](const std::string& reason) { status_Fail(reason); });
    if (!m_merge)
        return;
    run_merge();
    // Sent after run_merge has returned; a connection that failed does not hold the notice back,
    // as others may have been sorted.
    QtUDP_Sender::singleton().send_dxdyCreated(m_options->value_get("Merge_Name", ""));
}

void DxDySort::run_merge()
{
    // Adding 0.5 before the cast rounds a positive value to the nearest whole number: 249.5
    // becomes 250. The name is made from the rounded values, so bin sizes of 100.2 and 100.4 share
    // one name.
    m_maxOffset = static_cast<int32_t>(m_options->value_getDouble_Range("lemaxOff", 20000.0, 100.0, 2000000.0) + 0.5);
    m_binSize = static_cast<int32_t>(m_options->value_getDouble_Range("leBinSize", 100.0, 2.0, 2000.0) + 0.5);
    m_name = sortName(m_maxOffset, m_binSize);
    std::cout << "DxDySort::run_merge() start " << " MaxOff " << m_maxOffset << " BinSize " << m_binSize << std::endl;

    std::vector<std::unique_ptr<DxDySort>> children;
    const int count = m_merge->connector_count();
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<DxDySort>(false);
        child->m_options = m_options->clone();
        child->m_connection = m_merge->connector_get(i);
        child->m_merge = m_merge;
        // Why no folder could be made, for the child's failure.
        child->m_tempPath = QuandorAppData::singleton().path_TempDisk(&child->m_failure);
        child->m_jobIndex = i;
        child->m_parent = this;
        child->m_maxOffset = m_maxOffset;
        child->m_binSize = m_binSize;
        child->m_name = m_name;
        children.push_back(std::move(child));
    }
    BoundedRunner::run(count, count, [&](int32_t k) { children[static_cast<size_t>(k)]->run_thread(); });
    // Failures are gathered here in connection order instead of being reported from the children's
    // tasks; one failed connection does not stop the others.
    for (const auto& child : children)
        if (!child->m_failure.empty())
            status_Fail("connection " + std::to_string(child->m_jobIndex) + " not sorted: " + child->m_failure);
}

void DxDySort::run_thread()
{
    Errors::printLine("DxDySort::run_thread() start  TempPath " + m_tempPath + " Name " + m_name);
    auto& fs = QuandorFileSystem::singleton();
    // An empty path is caught before path_create is tried. The reason path_TempDisk may have left
    // in m_failure is kept behind the new text, and this early return has no sort manager or
    // folder to clear up.
    if (m_tempPath.empty() || !fs.path_create(m_tempPath)) {
        m_failure = "no scratch folder" + (m_failure.empty() ? std::string() : ": " + m_failure);
        return;
    }
    if (m_jobIndex == 0) {
        status_SetJob("Generate DX/DY sorts");
        status_Current("Scanning files");
    }
    m_sortManager = std::make_shared<DeltaX_DeltaY_Sort_Manager>(m_name, m_tempPath, m_binSize, m_maxOffset, true);
    int64_t totalInRange = 0;
    int64_t totalRead = 0;
    Errors::printLine("DxDySort::run_thread() start  TempPath " + m_tempPath + " Name " + m_name + " totalInRange "
                      + std::to_string(totalInRange) + " totalRead " + std::to_string(totalRead));

    // The scratch folder is this child's own: removed however the child ends.
    auto finish = [&](const std::string& failure) {
        // Overwrites whatever path_TempDisk left there, so the parent sees only the outcome of the
        // sorting.
        m_failure = failure;
        // The manager works in the scratch folder, so this child's hold on it is given up before
        // the folder is removed.
        m_sortManager.reset();
        if (!fs.path_removeAll(m_tempPath))
            Errors::printLine("DxDySort::run_thread() could not remove " + m_tempPath);
    };
    // The cast of a null connection gives null, so it may stand before the check; the checks below
    // then tell a dataset that is not loaded from one of another type.
    auto* seismic = dynamic_cast<Seismic_Connection*>(m_connection.get());
    if (!m_connection || !m_connection->m_loaded) {
        finish("the dataset is not loaded");
        return;
    }
    if (!seismic) {
        finish("the dataset holds no samples");
        return;
    }
    const std::string order = m_connection->m_order;
    std::shared_ptr<Table> table;
    if (order == "Station")
        table = seismic->m_station_table;
    else if (order == "Shot")
        table = seismic->m_shot_table;
    if (!table) {
        finish("the dataset's order is neither Shot nor Station: " + order);
        return;
    }
    auto shots = m_merge->geometry_Shot();
    auto stations = m_merge->geometry_Station();
    const auto rows = static_cast<int64_t>(table->row_count());
    // These hold across all gathers: the first trace left after the offset cut sets the sample
    // count and interval that later ones are compared with, so a slow drift cannot pass step by
    // step.
    bool first = true;
    int32_t samples = 0;
    float interval = 0.0f;
    for (int64_t i = 0; i < rows; ++i) {
        auto gather = m_connection->gather(i, false, order);
        totalRead += gather->traceCount();
        gather->computeOffsetAndAzimuth(false);
        shots->updateGather(gather, true, false, false);
        stations->updateGather(gather, true, false, false);
        // Computed again after both geometry updates, so that the offset cut works on values taken
        // after them. totalRead was counted before the cut, totalInRange is counted after it.
        gather->computeOffsetAndAzimuth(false);
        keepOffsetWindow(gather, 0.0, m_maxOffset);
        // The store ends the process on a trace of another sample interval or count: the
        // connection is refused here instead.
        for (int t = 0; t < gather->traceCount(); ++t) {
            auto trace = gather->getTrace(t, false);
            // A trace without a sample array counts as having 0 samples.
            const int32_t n = trace->m_samples ? static_cast<int32_t>(trace->m_samples->length()) : 0;
            if (first) {
                samples = n;
                interval = trace->m_sampleInterval;
                first = false;
            } else if (n != samples || !(std::fabs(trace->m_sampleInterval - interval) <= 0.01f)) {
                // The interval test is negated so that a NaN is refused as well: against 2.0, an
                // interval of 2.005 passes and 2.02 does not. The connection is given up as a
                // whole, since gathers already appended go with the scratch folder and no sort is
                // created.
                finish("gather " + std::to_string(i) + " changes the sample count or interval");
                return;
            }
        }
        m_sortManager->append(gather);
        totalInRange += gather->traceCount();
        // Only the first child reports progress, every tenth gather, so the percentage follows its
        // connection alone: gather 10 of 200 gives 5.
        if (m_jobIndex == 0 && i % 10 == 0) {
            const double percent = static_cast<double>(i) * 100.0 / static_cast<double>(rows);
            // Whole lines: the connections' workers print side by side.
            std::ostringstream line;
            line << "DxDySort::run_thread() " << " totalInRange " << totalInRange << " totalRead " << totalRead
                 << " percent " << percent;
            Errors::printLine(line.str());
            status_Percent(percent);
        }
    }
    Errors::printLine("DxDySort::run_thread() done  totalInRange " + std::to_string(totalInRange) + " JobIndex "
                      + std::to_string(m_jobIndex));
    // Comes after the last append and before the sort is created from the manager; finish must
    // stay last, because it drops the manager and deletes its folder.
    m_sortManager->flush(0);
    const bool built = m_connection->dxdy_create(m_sortManager, m_name);
    finish(built ? "" : "no sort could be built");
}

} // namespace Velmora
