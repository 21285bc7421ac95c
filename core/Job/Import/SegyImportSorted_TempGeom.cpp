/*
 * Collects the distinct shot and station keys of the gathers handed in and numbers them as they
 * are first met; the mutex is held for a whole gather, so a count or lookup never sees one half
 * entered.
 */
#include "Job/Import/SegyImportSorted_TempGeom.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

namespace Velmora {

void SegyImportSorted_TempGeom::addDatasetTables(const std::shared_ptr<Gather>& gather)
{
    if (!gather)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    auto& d = *gather->m_dictionary;
    for (const char* plane : {"Shot", "Station"}) {
        const int32_t l = d.index(plane, "LineNumber", DataType::Int32);
        const int32_t p = d.index(plane, "PointNumber", DataType::Int32);
        const int32_t i = d.index(plane, "PointIndex", DataType::Int32);
        // The second letter tells the planes apart: 'h' of "Shot" fills m_shotKeys, 't' of
        // "Station" fills m_stationKeys.
        Map_Cascade_3& keys = plane[1] == 'h' ? m_shotKeys : m_stationKeys;
        for (int t = 0; t < gather->traceCount(); ++t) {
            auto trace = gather->getTrace(t, false);
            const int64_t a = trace->getHeader_Int64(l), b = trace->getHeader_Int64(p), c = trace->getHeader_Int64(i);
            // The number stored is the count before the insert: the first key gets 0, the third
            // distinct one 2, and a key met again keeps its number.
            if (!keys.contains(a, b, c))
                keys.put(a, b, c, keys.count());
        }
    }
}

int64_t SegyImportSorted_TempGeom::shotKeyCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shotKeys.count();
}

int64_t SegyImportSorted_TempGeom::stationKeyCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stationKeys.count();
}

bool SegyImportSorted_TempGeom::hasStation(int64_t line, int64_t point, int64_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stationKeys.contains(line, point, index);
}

} // namespace Velmora
