/*
 * Reads the files piece by piece and hands each piece to handleGather of the derived class, which
 * can call store to pass a gather on to the geometry, trace store, grid, trace table and sparse
 * bins. m_traceCounter links successive store calls: it numbers the trace rows and drives the
 * progress. No member is locked here, so a worker belongs to one thread at a time.
 */
#include "Job/Import/SegyImport_DatasetWorker.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Job/Job_Base.h"
#include "Seismic/GeometryExtraction.h"
#include "Seismic/Segy.h"
#include "Seismic/SparseCMPGatherManager.h"
#include "Seismic/TensorSeismic.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kFile = "Job/Import/segyimportsorted";
}

SegyImport_DatasetWorker::SegyImport_DatasetWorker() = default;
SegyImport_DatasetWorker::~SegyImport_DatasetWorker() = default;

void SegyImport_DatasetWorker::scanStarts()
{
    if (m_report && m_job) {
        m_job->status_Current("Scanning traces");
        m_job->status_SendIPC();
    }
}

void SegyImport_DatasetWorker::scan_chunk()
{
    scanStarts();
    int64_t total = 1;
    for (int64_t c : m_chunkCount)
        total += c;
    int64_t progress = 0;
    // A chunk size of 0 or less would never advance the loop below, so a piece spans at least one
    // trace.
    const int64_t piece = std::max<int64_t>(1, m_chunkSize);
    for (size_t f = 0; f < m_files.size() && f < m_chunkFirst.size() && f < m_chunkCount.size(); ++f) {
        auto gather = Gather::instance();
        const int64_t end = m_chunkFirst[f] + m_chunkCount[f];
        // With first trace 0, count 25000 and chunk size 10000, the pieces start at 0, 10000 and
        // 20000, and the min below cuts the last to 5000.
        for (int64_t first = m_chunkFirst[f]; first < end; first += piece) {
            ElapsedTimer read;
            const int n = m_files[f]->sequentialEnsemble(gather, m_dictionary, true, true, first, std::min(piece, end - first), false);
            m_timeRead += read.time_milli();
            if (n <= 0)
                continue;
            progress += n;
            ElapsedTimer handle;
            handleGather(gather);
            m_timeHandle += handle.time_milli();
            // The total started at 1 and gets 1 more here, so the value stays just under 100:
            // 10000 traces read of 10000 give 10000 * 100 / 10002, about 99.98.
            m_percentDone = double(progress) * 100.0 / double(total + 1);
            if (m_report && m_job)
                m_job->status_Percent(m_percentDone);
        }
    }
}

std::shared_ptr<Table> SegyImport_DatasetWorker::traceRows(const std::shared_ptr<Gather>& gather, int64_t counter)
{
    const int32_t slot = gather->m_dictionary->index("Trace", "Counter", DataType::Int64);
    // Written into the trace headers before the table is made from them, so the gather itself
    // keeps these numbers afterwards.
    for (int t = 0; t < gather->traceCount(); ++t)
        gather->getTrace(t, false)->putHeader_Int64(slot, counter + t);
    auto table = Tools_Gather::createTable(gather, "Trace");
    Errors::ok(table->column_exists("Counter"), "traceTable->column_exists(WG::Counter)", __LINE__, kFile);
    Errors::ok(table->column_exists("ShotID"), "traceTable->column_exists(WG::ShotID)", __LINE__, kFile);
    Errors::ok(table->column_exists("StationID"), "traceTable->column_exists(WG::StationID)", __LINE__, kFile);
    table->column_clearint("Killed", 0);
    if (!table->column_exists("Pick_User")) {
        table->column_index("Pick_User", DataType::FloatIEEE);
        table->column_cleardouble("Pick_User", -9999.0);
    }
    return table;
}

bool SegyImport_DatasetWorker::store(const std::shared_ptr<Gather>& gather,
                                     const std::function<void(const char*, int64_t)>& timed)
{
    if (m_filterCoordinates) {
        for (const char* plane : {"Shot", "Station"})
            for (const char* axis : {"Easting", "Northing"})
                gather->filter(plane, axis, 10, 1e20);
        // Left before the counter and the stores are touched, so a gather filtered down to nothing
        // uses up no trace numbers.
        if (gather->traceCount() == 0)
            return false;
    }
    ElapsedTimer step;
    if (m_shotExtraction)
        m_shotExtraction->addGather(gather, false);
    if (m_stationExtraction)
        m_stationExtraction->addGather(gather, false);
    Tools_Gather::computeOffsetAndAzimuth(gather, false);
    if (m_shotExtraction)
        m_shotExtraction->updateStatistics(gather);
    if (m_stationExtraction)
        m_stationExtraction->updateStatistics(gather);
    timed("updateStatistics", step.time_milli(true));
    if (m_tensor)
        m_tensor->appendEnsemble(gather);
    timed("appendEnsemble", step.time_milli(true));
    if (m_grid)
        Tools_Gather::computeGridData(gather, m_grid, m_coverage, true);
    timed("computeGridData", step.time_milli(true));
    // Must come before the counter moves on: at 500, a gather of 48 traces gets 500 to 547 and the
    // next one starts at 548. The headers are numbered even when there is no trace table.
    auto table = traceRows(gather, m_traceCounter);
    timed("SS", step.time_milli(true));
    if (m_traceTable)
        m_traceTable->construct_addTable(table);
    timed("listStationID", step.time_milli(true));
    // The bins get a copy, because scan_chunk passes the same gather object to the next read of
    // the file.
    if (m_sparseFlag && m_sparse)
        m_sparse->append(gather->clone());
    m_traceCounter += gather->traceCount();
    // The 1 added keeps the division defined while m_totalTraceCount is 0.
    m_percentDone = double(m_traceCounter) * 100.0 / double(m_totalTraceCount + 1);
    return true;
}

} // namespace Velmora
