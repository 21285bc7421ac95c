/*
 * Stores gathers from a chunked scan and notes the IDs of their traces. scanSegy runs the scan and
 * then calls finish.
 */
#include "Job/Import/SegyImportJob_Dataset.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

namespace Velmora {

SegyImportJob_Dataset::SegyImportJob_Dataset() = default;
SegyImportJob_Dataset::~SegyImportJob_Dataset() = default;

void SegyImportJob_Dataset::scanSegy()
{
    scan_chunk();
    finish();
}

void SegyImportJob_Dataset::handleGather(const std::shared_ptr<Gather>& gather)
{
    if (!gather || gather->traceCount() == 0)
        return;
    // A gather that store refuses adds no IDs. The empty lambda discards the stage times.
    if (!store(gather, [](const char*, int64_t) {}))
        return;
    const int32_t shot = gather->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t station = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
    for (int t = 0; t < gather->traceCount(); ++t) {
        auto trace = gather->getTrace(t, false);
        // Both lists grow together, one entry per trace with repeats kept: a shot of 3 traces adds
        // its ShotID 3 times.
        m_shotIDs.push_back(int32_t(trace->getHeader_Int64(shot)));
        m_stationIDs.push_back(int32_t(trace->getHeader_Int64(station)));
    }
}

} // namespace Velmora
