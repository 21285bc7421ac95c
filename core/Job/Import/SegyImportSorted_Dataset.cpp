/*
 * Reads SEG-Y ensembles into gathers for one dataset and stores them. scanSegy takes one route, by
 * shot, by station or by chunk, and calls finish after it. The shot and station scans pass each
 * gather to handleGather, which may move its coordinates, feeds the temporary geometry and then
 * stores it. Times reported by store add up in m_timing.
 */
#include "Job/Import/SegyImportSorted_Dataset.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Job/Import/SegyImportSorted_TempGeom.h"
#include "Job/Job_Base.h"
#include "Seismic/Segy.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Tools_System.h"

#include <cstdio>
#include <iostream>

namespace Velmora {

SegyImportSorted_Dataset::SegyImportSorted_Dataset()
{
    // Starting at 0 gives these five stages an entry even when no gather is stored.
    for (const char* key : {"updateStatistics", "appendEnsemble", "computeGridData", "SS", "listStationID"})
        m_timing[key] = 0;
}

SegyImportSorted_Dataset::~SegyImportSorted_Dataset() = default;

void SegyImportSorted_Dataset::scanSegy()
{
    // Shot order wins when both flags are set.
    if (m_shotSorted)
        scan_shot();
    else if (m_stationSorted)
        scan_station();
    else
        scan_chunk();
    finish();
}

void SegyImportSorted_Dataset::scan_shot()
{
    scanStarts();
    double timeRead = 0, timeHandle = 0;
    // The three lists are parallel, entry i describing one ensemble; the shortest length keeps the
    // index inside all of them.
    const size_t n = std::min({m_ensembleFile.size(), m_ensembleFirst.size(), m_ensembleCount.size()});
    for (size_t i = 0; i < n; ++i) {
        const int32_t f = m_ensembleFile[i];
        if (f < 0 || size_t(f) >= m_files.size())
            continue;
        auto gather = Gather::instance();
        ElapsedTimer read;
        m_files[size_t(f)]->sequentialEnsemble(gather, m_dictionary, true, true, m_ensembleFirst[i], m_ensembleCount[i], false);
        timeRead += read.time_milli() / 1000.0;
        ElapsedTimer handle;
        handleGather(gather);
        timeHandle += handle.time_milli() / 1000.0;
        // With 50 ensembles, i = 20 reports 40 percent. As i stays below n, this loop does not
        // report 100.
        if (m_report && m_job && i % 10 == 0) {
            m_percentDone = double(i) * 100.0 / double(n);
            m_job->status_Percent(m_percentDone);
            char text[64];
            std::snprintf(text, sizeof text, "%d,%d", m_tempGeom ? int(m_tempGeom->shotKeyCount()) : 0,
                          m_tempGeom ? int(m_tempGeom->stationKeyCount()) : 0);
            m_job->status_Current(text);
        }
    }
    std::cout << "SegyImportSorted_Dataset::scan_shot() DONE " << " DatasetNumber " << m_datasetNumber << " time_read "
              << timeRead << " time_read " << timeRead << " time_handle " << timeHandle << std::endl;
}

void SegyImportSorted_Dataset::scan_station()
{
    scanStarts();
    // A count of 0 would otherwise give a step of 0, and the inner loop would not end.
    const int32_t stride = m_datasetCount > 0 ? m_datasetCount : 1;
    for (const auto& file : m_files) {
        const size_t ensembles = std::min(file->m_stationStart.size(), file->m_stationTraceCount.size());
        // Ensembles of each file are dealt out in turn: with 4 datasets, number 1 takes 1, 5, 9
        // and so on, and numbers 0 to 3 together cover each ensemble once.
        for (size_t j = size_t(std::max(0, m_datasetNumber)); j < ensembles; j += size_t(stride)) {
            auto gather = Gather::instance();
            file->sequentialEnsemble(gather, m_dictionary, true, true, file->m_stationStart[j], file->m_stationTraceCount[j], false);
            handleGather(gather);
            if (m_report && m_job) {
                m_percentDone = double(j) * 100.0 / double(ensembles);
                m_job->status_Percent(m_percentDone);
                std::cout << "SegyImportSorted_Dataset::scan_station() " << " percent " << m_percentDone << "  "
                          << Tools_System::memory_vmsrss() << std::endl;
            }
        }
    }
}

void SegyImportSorted_Dataset::handleGather(const std::shared_ptr<Gather>& gather)
{
    if (!gather || gather->traceCount() == 0)
        return;
    // This comes before the two steps below so that the temporary geometry and the stored traces
    // get the same moved coordinates.
    if (m_anonymise)
        Tools_Gather::scramble_coords(gather, m_xShift, m_yShift, m_angle);
    if (m_tempGeom)
        m_tempGeom->addDatasetTables(gather);
    store(gather, [this](const char* key, int64_t ms) { m_timing[key] += ms; });
}

} // namespace Velmora
