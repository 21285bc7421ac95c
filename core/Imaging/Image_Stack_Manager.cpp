/*
 * Builds gathers from single inlines or crosslines of a stored volume and serves the preliminary
 * picks kept per trace position. Construction lets the base class read the folder first, because
 * the pick file is looked up under m_folder. Both gather methods run through section, which cuts
 * the slice with the base class's plane calls and then writes position, validity and map values
 * into the trace headers. The pick methods share m_picks under m_pickMutex, while section takes no
 * lock of its own.
 */
#include "Imaging/Image_Stack_Manager.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_stack_manager";

} // namespace

Image_Stack_Manager::Image_Stack_Manager(const std::string& folder, const std::string& name)
    : Image_ObjectManager_Base(folder, name)
{
    picks_prelim_reload();
}

void Image_Stack_Manager::picks_prelim_reload()
{
    std::lock_guard<std::recursive_mutex> lock(m_pickMutex);
    // Cleared before the file is looked at, so a missing or empty file leaves no picks from an
    // earlier load.
    m_picks.clear();
    const std::string path = m_folder + "/picks_prelim_peak";
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(path) || fs.file_length(path) == 0)
        return;
    auto buffer = fs.buffer_read_file(path);
    buffer->m_position = 0;
    if (record_bytesLeft(*buffer) < 4)
        return;
    const int32_t m = buffer->getInt32();
    // The records follow one another in the buffer, each read starting where the last one ended. A
    // count of zero or less reads nothing, and a repeated position keeps the later record.
    for (int32_t r = 0; r < m; ++r) {
        auto record = std::make_shared<Image_Trace_Picks>(buffer);
        if (!record->m_readOk)
            return;
        m_picks[{record->m_inlineIndex, record->m_crosslineIndex}] = record;
    }
}

bool Image_Stack_Manager::picks_prelim_peak_exists(int32_t inlineIndex, int32_t crosslineIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_pickMutex);
    return m_picks.count({inlineIndex, crosslineIndex}) > 0;
}

std::shared_ptr<Image_Trace_Picks> Image_Stack_Manager::picks_prelim_peak_get(int32_t inlineIndex,
                                                                              int32_t crosslineIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_pickMutex);
    // operator[] inserts a null pointer for an unknown position, which the next step replaces
    // under the same lock. From then on picks_prelim_peak_exists answers true for that trace, even
    // though its record is empty.
    auto& record = m_picks[{inlineIndex, crosslineIndex}];
    if (!record)
        record = std::make_shared<Image_Trace_Picks>(inlineIndex, crosslineIndex);
    return record;
}

std::shared_ptr<Gather> Image_Stack_Manager::gather_inline(int32_t inlineNumber, const std::string& name)
{
    return section(inlineNumber, name, true);
}

std::shared_ptr<Gather> Image_Stack_Manager::gather_crossline(int32_t crosslineNumber, const std::string& name)
{
    return section(crosslineNumber, name, false);
}

std::shared_ptr<Gather> Image_Stack_Manager::section(int32_t number, const std::string& name, bool alongInline)
{
    auto gather = Gather::instance();
    // Depth volumes carry the first sample with its sign turned: m_sample0 = -500 gives time0 =
    // 500. It is set before the early returns, so a gather without traces still has its sample
    // axis.
    float time0 = static_cast<float>(m_sample0);
    if (m_store->value_get("Units", "Depth") == "Depth")
        time0 = -time0;
    gather->m_time0 = time0;
    gather->m_sampleInterval = static_cast<float>(m_sampleInterval);
    if (!array_exists(name)) {
        Errors::handle("no array", __LINE__, kSource);
        return gather;
    }
    const Grid3D& grid = *m_grid;
    const int32_t lineMin = alongInline ? grid.m_inlineMin : grid.m_crosslineMin;
    const int32_t lineMax = alongInline ? grid.m_inlineMax : grid.m_crosslineMax;
    if (number < lineMin || number > lineMax)
        return gather;
    // The traces run across the chosen line, so an inline section has one row per crossline of the
    // grid.
    const int32_t rows = alongInline ? grid.m_crosslineCount : grid.m_inlineCount;
    auto mask = Array_Bool_1D::instance(static_cast<uint64_t>(std::max(1, rows)));
    auto plane = alongInline ? plane_i(name, number, mask) : plane_c(name, number, mask);
    if (!plane)
        return gather;

    GatherDictionary& dictionary = *gather->m_dictionary;
    const int32_t slotCrossline = dictionary.index("Trace", "Crossline", DataType::Int32);
    const int32_t slotInline = dictionary.index("Trace", "Inline", DataType::Int32);
    const int32_t slotValid = dictionary.index("Trace", "Valid", DataType::Int32);
    gather->m_sampleCount = plane->m_length2;
    for (int32_t r = 0; r < plane->m_length1; ++r) {
        auto trace = gather->appendTrace();
        trace->m_samples->insertArray(static_cast<uint64_t>(plane->m_length2), plane->m_data[r], true);
        trace->m_initialTime0 = time0;
        trace->m_sampleInterval = gather->m_sampleInterval;
        // Row r is a zero-based grid index. With m_crosslineMin = 100, row 5 of an inline section
        // gets crossline 105, while the inline header is the same number on every trace.
        trace->putHeader_Int32(slotCrossline, alongInline ? r + grid.m_crosslineMin : number);
        trace->putHeader_Int32(slotInline, alongInline ? number : r + grid.m_inlineMin);
        // Rows without data stay in the gather with Valid = 0. Dropping them would break the match
        // between trace index and grid index that the map loop below relies on.
        trace->putHeader_Int32(slotValid, mask->get(r) ? 1 : 0);
    }
    const int32_t fixed = number - lineMin;
    for (const auto& mapName : m_grid->arrayFloat2D_list()) {
        auto map = m_grid->arrayFloat2D_get(mapName, 0.0f);
        const int32_t slot = dictionary.index("Trace", mapName, DataType::Float64);
        for (int32_t r = 0; r < gather->traceCount(); ++r) {
            const float value = alongInline ? map->get(fixed, r) : map->get(r, fixed);
            gather->getTrace(r, false)->putHeader_Double(slot, value);
        }
    }
    return gather;
}

} // namespace Velmora
