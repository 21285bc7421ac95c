/*
 * Splits incoming gathers into columns by x offset index and keeps the fold map in step with them.
 * For each trace, append takes the station minus shot offset, lets the map bin and count it, then
 * hands the trace to the column of the resulting ix, which is created on first use. Columns write
 * in batches, so a final flush(0) is needed before the store is read back. A store opened from
 * disk takes no gathers; it merges fold maps and loads columns on request.
 */
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/DeltaX_DeltaY_Sort_GatherIndexX.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/deltax_deltay_sort";
}

DeltaX_DeltaY_Sort_Manager::DeltaX_DeltaY_Sort_Manager(const std::string& name, const std::string& folder,
                                                       int32_t binSize, int32_t maxOffset, bool writable)
    : m_writable(writable), m_binSize(binSize), m_maxOffset(maxOffset), m_folder(folder), m_name(name)
{
    // The folder is tested once and not created here. If it is absent now, append ignores every
    // gather, even if the folder appears later.
    m_folderExisted = QuandorFileSystem::singleton().path_exists(folder);
    // The map gets a bin size of at least 1, while m_binSize keeps the value passed in.
    m_map = DeltaX_DeltaY_Sort_Map::instance(std::max(binSize, 1));
    m_description = DataStore::instance();
    prepFileNames();
}

DeltaX_DeltaY_Sort_Manager::DeltaX_DeltaY_Sort_Manager(const std::string& name, const std::string& folder)
    : m_folder(folder), m_name(name)
{
    auto& fs = QuandorFileSystem::singleton();
    m_folderExisted = fs.path_exists(folder);
    // Bin size 1 is a placeholder that a successful read replaces. If the map file is missing or
    // rejected, it stays and becomes m_binSize below.
    m_map = DeltaX_DeltaY_Sort_Map::instance(1);
    prepFileNames();
    m_filesExist = fs.file_exists(m_mapPath) && fs.file_exists(m_descriptionPath);
    if (fs.file_exists(m_mapPath))
        m_map->read(m_mapPath);
    bool damaged = false;
    m_description = fs.dataStore_readChecked(m_descriptionPath, damaged);
    if (damaged)
        Errors::handle("bad description " + m_descriptionPath, __LINE__, kSource);
    // Later code reads values through m_description, so a missing or unreadable description is
    // replaced by an empty one.
    if (!m_description)
        m_description = DataStore::instance();
    m_minIndexX = m_description->value_getInt32("m_minIndexX", 0);
    m_maxIndexX = m_description->value_getInt32("m_maxIndexX", 0);
    m_minIndexY = m_description->value_getInt32("m_minIndexY", 0);
    m_maxIndexY = m_description->value_getInt32("m_maxIndexY", 0);
    m_bytesPerTrace = m_description->value_getInt32("m_bytesPerTrace", 0);
    m_samplesPerTrace = m_description->value_getInt32("m_samplesPerTrace", 0);
    m_sampleInterval = static_cast<float>(m_description->value_getDouble("m_sampleInterval", 0));
    m_binSize = m_map->m_binSize;
}

void DeltaX_DeltaY_Sort_Manager::prepFileNames()
{
    m_mapPath = m_folder + "/map";
    m_descriptionPath = m_folder + "/description";
}

void DeltaX_DeltaY_Sort_Manager::append(const std::shared_ptr<Gather>& gather)
{
    // These early returns leave m_firstAppend set, so an ignored gather does not fix the sample
    // format of the store.
    if (!gather || gather->traceCount() == 0 || !m_writable || !m_folderExisted)
        return;
    auto dictionary = gather->m_dictionary;
    if (!dictionary || !dictionary->exists("Station", "Easting") || !dictionary->exists("Station", "Northing")
        || !dictionary->exists("Shot", "Easting") || !dictionary->exists("Shot", "Northing")
        || !dictionary->exists("Trace", "ShotID") || !dictionary->exists("Trace", "StationID"))
        return;

    // Slots are looked up once per gather because the dictionary belongs to the gather and not to
    // the store.
    const int32_t counterSlot = dictionary->index("Trace", "Counter", DataType::Int64);
    const int32_t shotSlot = dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t stationSlot = dictionary->index("Trace", "StationID", DataType::Int64);
    const int32_t stationX = dictionary->index("Station", "Easting", DataType::Float64);
    const int32_t stationY = dictionary->index("Station", "Northing", DataType::Float64);
    const int32_t shotX = dictionary->index("Shot", "Easting", DataType::Float64);
    const int32_t shotY = dictionary->index("Shot", "Northing", DataType::Float64);

    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        const int32_t samples = trace->m_samples ? static_cast<int32_t>(trace->m_samples->length()) : 0;
        // The first trace sets the format before any column is made, because each column takes
        // m_bytesPerTrace when it is constructed. A trace of 1000 samples gives 2 * 1000 + 40 =
        // 2040 bytes, which matches the trace's own record length.
        if (m_firstAppend && i == 0) {
            m_sampleInterval = trace->m_sampleInterval;
            m_samplesPerTrace = samples;
            m_bytesPerTrace = 2 * samples + 40;
        }
        // The negated <= also catches a NaN interval, since any comparison with NaN is false.
        // Intervals of 4.0 and 4.005 pass as equal.
        if (!(std::fabs(trace->m_sampleInterval - m_sampleInterval) <= 0.01f))
            Errors::fatal("digi != m_sampleInterval", __LINE__, kSource);
        if (samples != m_samplesPerTrace)
            Errors::fatal("sampPerTrace != m_samplesPerTrace", __LINE__, kSource);

        // The offset points from shot to station. A shot at easting 1000 and a station at 1260
        // give dx = 260, which is ix 3 with a bin size of 100.
        const double dx = trace->getHeader_Double(stationX) - trace->getHeader_Double(shotX);
        const double dy = trace->getHeader_Double(stationY) - trace->getHeader_Double(shotY);
        m_map->append(dx, dy);
        // The map leaves the indices of the offset it has just counted in these fields. They must
        // be read before its next key or append call overwrites them.
        const int32_t ix = m_map->m_lastX;
        const int32_t iy = m_map->m_lastY;
        m_minIndexX = std::min(m_minIndexX, ix);
        m_maxIndexX = std::max(m_maxIndexX, ix);
        m_minIndexY = std::min(m_minIndexY, iy);
        m_maxIndexY = std::max(m_maxIndexY, iy);

        // Indexing creates an empty pointer for a new ix, which the next lines fill. The column
        // object then stays in the map, because it holds the traces still waiting to be written.
        auto& column = m_columns[ix];
        if (!column)
            column = std::make_shared<DeltaX_DeltaY_Sort_GatherIndexX>(m_folder, ix, m_bytesPerTrace);
        column->append(trace->getHeader_Int64(counterSlot), trace->getHeader_Int32(shotSlot),
                       trace->getHeader_Int32(stationSlot), ix, iy, trace->m_samples);
        ++m_traceCount;
    }
    // Up to 1000 traces per column may stay in memory after this call.
    flush(1000);
    m_firstAppend = false;
}

void DeltaX_DeltaY_Sort_Manager::flush(int32_t threshold)
{
    for (auto& entry : m_columns)
        entry.second->flush(threshold);
}

void DeltaX_DeltaY_Sort_Manager::append(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& other)
{
    // Merging is for stores that are not writable, the opposite of the gather overload. Only fold
    // counts are taken over; columns, index range and trace count stay as they are.
    if (m_writable || !other)
        return;
    m_map->append(other->m_map);
}

bool DeltaX_DeltaY_Sort_Manager::index_x_exists(int32_t ix)
{
    return QuandorFileSystem::singleton().file_exists(DeltaX_DeltaY_Sort_GatherIndexX::columnPath(m_folder, ix));
}

std::shared_ptr<DeltaX_DeltaY_Sort_GatherIndexX> DeltaX_DeltaY_Sort_Manager::index_x_gather(int32_t ix)
{
    // An ix inside the index range may have no column file, because columns are made only for
    // indices that received a trace. Callers must expect null for such gaps.
    if (!index_x_exists(ix))
        return nullptr;
    // Each call reads and sorts the file again and returns a new object that is not kept in
    // m_columns. Traces still pending in a column there are not included.
    return std::make_shared<DeltaX_DeltaY_Sort_GatherIndexX>(m_folder, ix, m_bytesPerTrace);
}

} // namespace Velmora
