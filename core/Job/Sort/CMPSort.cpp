/*
 * Turns gathers into fixed-size trace records ordered by inline/crossline bin, and indexes where
 * each bin starts in the finished output. fillTraceList builds one batch of records with a sorted
 * key list beside it, and saveListToFile writes that batch in key order, so it must run before the
 * next fillTraceList clears both lists. saveOutputList appends m_outputList to the output file and
 * keeps the count by which generateLookup later scans it, so the lookup comes after the last
 * append. All of them rely on one record layout: 56 header bytes, then 16-bit samples.
 */
#include "Job/Sort/CMPSort.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/CMPSort_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Arrays/Array_I64_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Grid3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace Velmora {

namespace {

const char* const kFile = "Job/Sort/cmpsort";

// Copies bytewise because an offset in the byte buffer need not suit the alignment of T. The width
// written is that of T, so callers name the type, and they keep at + sizeof value within the
// record.
template <class T>
void put(unsigned char* record, size_t at, T value)
{
    std::memcpy(record + at, &value, sizeof value);
}

// T must be the type that put used at the same offset. The bytes are in the machine's own order,
// not a portable one.
template <class T>
T get(const unsigned char* record, size_t at)
{
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

} // namespace

CMPSort::CMPSort(bool flag)
    : Job_Base(flag)
{
    status_SetMap("JobName", "Process gathers");
}

CMPSort::~CMPSort() = default;

std::string CMPSort::processDescription()
{
    return "CMP sort";
}

void CMPSort::run()
{
    m_options->printContents("CMPSort::run() ", true);
    status_SetJob("Generate CMP sort");
    status_Current("Scanning files");
    const std::string name = m_options->value_get("Merge_Name", "");
    const std::string root = m_options->value_get("QuandorPath", "");
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // The name is checked before it becomes part of a path, and the folder must exist before
    // Program_Merge is built on it.
    if (!QuandorFileSystem::name_valid(name) || root.empty() || !fs.path_exists(root + "/Merges/" + name))
        return;
    m_merge = std::make_shared<Program_Merge>(name, root);
    if (!m_merge->valid()) {
        status_Fail("The merge cannot be opened: " + name + withReason(m_merge->refusal()));
        return;
    }
    m_jobOptions = m_options;
    run_merge();
}

// Makes one record for each trace whose midpoint falls in the grid. The gather itself is filtered
// to m_minOffset..m_maxOffset first, so the caller's object changes too. The seen, outside and
// accepted counters run on from batch to batch, while the two lists start afresh.
void CMPSort::fillTraceList(const std::shared_ptr<Gather>& gather)
{
    gather->filter("Trace", "Offset", m_minOffset, m_maxOffset);
    // Cleared before the grid test, so a call without a grid leaves an empty batch and not the
    // previous one.
    m_traceList.clear();
    m_sortList.clear();
    gather->computeOffsetAndAzimuth(false);
    if (!m_grid)
        return;
    auto fold = m_grid->arrayInt2D_get("Fold", 0);
    auto minOffset = m_grid->arrayFloat2D_get("MinOffset", 1000000.0f);
    auto maxOffset = m_grid->arrayFloat2D_get("MaxOffset", 0.0f);
    auto& d = *gather->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t offsetSlot = d.index("Trace", "Offset", DataType::Float64);
    // These three headers are optional: a negative slot means absent, and the record then gets
    // -9999 for the two IDs and 0 for the counter.
    const int32_t shotSlot = d.index_if_exists("Trace", "ShotID");
    const int32_t stationSlot = d.index_if_exists("Trace", "StationID");
    const int32_t counterSlot = d.index_if_exists("Trace", "Counter");
    const Grid3D& g = *m_grid;
    // Both ends are exclusive: a minimum of 100 with a count of 50 accepts 100 to 149.
    const int32_t inlineEnd = g.m_inlineMin + g.m_inlineCount, crosslineEnd = g.m_crosslineMin + g.m_crosslineCount;
    for (int t = 0; t < gather->traceCount(); ++t) {
        auto trace = gather->getTrace(t, false);
        ++m_tracesSeen;
        // The bin belongs to the midpoint between shot and station, not to either position.
        const double x = 0.5 * (trace->getHeader_Double(sx) + trace->getHeader_Double(rx));
        const double y = 0.5 * (trace->getHeader_Double(sy) + trace->getHeader_Double(ry));
        // The coordinates go through a linear transform and the fraction is dropped: with 0.04 per
        // x, an origin of 100 and no y term, x = 1010 gives 140.4 and so inline 140.
        const int32_t il = int32_t(std::trunc(g.m_inlinePerX * x + g.m_inlineOrigin + g.m_inlinePerY * y));
        const int32_t xl = int32_t(std::trunc(g.m_crosslinePerX * x + g.m_crosslineOrigin + g.m_crosslinePerY * y));
        // Must come before the array updates below, which index by bin without a check of their
        // own.
        if (il < g.m_inlineMin || il >= inlineEnd || xl < g.m_crosslineMin || xl >= crosslineEnd) {
            ++m_tracesOutside;
            continue;
        }
        const double offset = trace->getHeader_Double(offsetSlot);
        const int32_t i1 = il - g.m_inlineMin, i2 = xl - g.m_crosslineMin;
        fold->put(i1, i2, fold->get(i1, i2) + 1);
        minOffset->put(i1, i2, std::min(minOffset->get(i1, i2), float(offset)));
        maxOffset->put(i1, i2, std::max(maxOffset->get(i1, i2), float(offset)));

        auto record = std::make_shared<CMPSort_Trace>(m_samples);
        unsigned char* r = record->m_buffer->m_array;
        const float* samples = trace->m_samples ? trace->m_samples->m_data : nullptr;
        // A shorter trace is padded with zeros; a longer one is cut at the job's count.
        const int32_t available = trace->m_samples ? int32_t(std::min<uint64_t>(trace->m_samples->length(), uint64_t(m_samples))) : 0;
        // The largest absolute sample sets the scale, so each trace uses the 16-bit range fully
        // whatever its amplitude. Only the samples that will be stored count towards it.
        float peak = 0;
        for (int32_t s = 0; s < available; ++s)
            peak = std::max(peak, std::fabs(samples[s]));
        // Scaled values stay within 30000, inside the int16 limit of 32767. A peak of 0.5 gives a
        // scale of 60000, so a sample of -0.25 is stored as -15000. Below 1e-6 the fixed 3e10
        // avoids a division by zero and still cannot pass 30000, as 1e-6 * 3e10 = 30000.
        const double scale = peak < 1e-6f ? 3e10 : 30000.0 / peak;
        // Byte offsets are a contract with the readers: generateLookup checks the value at 0, and
        // the bin at 4 and 8 is read by saveListToFile, generateLookup and CMPSort_TempFile. The
        // peak at 32 is needed to turn the stored samples back into amplitudes.
        put<int32_t>(r, 0, 42);
        put<int32_t>(r, 4, il);
        put<int32_t>(r, 8, xl);
        put<int32_t>(r, 12, shotSlot >= 0 ? int32_t(trace->getHeader_Int64(shotSlot)) : -9999);
        put<int32_t>(r, 20, stationSlot >= 0 ? int32_t(trace->getHeader_Int64(stationSlot)) : -9999);
        put<float>(r, 28, float(offset));
        put<float>(r, 32, peak);
        put<float>(r, 36, trace->getCurrentTime0());
        put<int32_t>(r, 40, 1000);
        put<int32_t>(r, 44, m_samples);
        put<int64_t>(r, 48, counterSlot >= 0 ? trace->getHeader_Int64(counterSlot) : 0);
        for (int32_t s = 0; s < available; ++s)
            put<int16_t>(r, 56 + 2 * size_t(s), int16_t(std::trunc(double(samples[s]) * scale)));
        // Orders by inline, then crossline, without a clash, because the accepted crosslines span
        // exactly m_crosslineCount values. With crosslines 500 to 599, bin (10, 599) gives 1599
        // and bin (11, 500) gives 1600.
        record->m_key = int64_t(il) * g.m_crosslineCount + xl;
        m_traceList.push_back(record);
        ++m_tracesAccepted;
    }
    for (size_t i = 0; i < m_traceList.size(); ++i) {
        m_traceList[i]->m_index = i;
        m_sortList.emplace_back(m_traceList[i]->m_key, uint64_t(i));
    }
    // Only small key pairs move, while the records stay where they are. The sort is not stable, so
    // traces of one bin come out in no promised order.
    std::sort(m_sortList.begin(), m_sortList.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Writes the batch over any file at this path, following m_sortList to reach the records. The bins
// are read back from the record bytes, so the order check covers what is really written and not
// just the keys.
void CMPSort::saveListToFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Errors::handle("Failed to open file", __LINE__, kFile);
        return;
    }
    Errors::ok(m_sortList.size() == m_traceList.size(), "bad size", __LINE__, kFile);
    // Below the bin numbers expected, so that the first record passes the order check.
    int64_t previousInline = -9999999, previousCrossline = -9999999;
    for (const auto& [key, index] : m_sortList) {
        (void)key;
        Errors::ok(index < m_traceList.size(), "bad index", __LINE__, kFile);
        if (index >= m_traceList.size())
            continue;
        const auto& buffer = *m_traceList[index]->m_buffer;
        std::fwrite(buffer.m_array, 1, buffer.length(), file);
        const int32_t il = get<int32_t>(buffer.m_array, 4), xl = get<int32_t>(buffer.m_array, 8);
        // Equal bins are allowed, since one bin usually holds many traces.
        Errors::ok(il > previousInline || (il == previousInline && xl >= previousCrossline), "invalid sort", __LINE__, kFile);
        previousInline = il;
        previousCrossline = xl;
    }
    std::fclose(file);
}

// Appends, so the output can be written in many small batches. m_outputCount must equal the number
// of records in the file, which holds only if the file was empty when the count was 0. If the file
// cannot be opened, the list is kept and the count is unchanged.
void CMPSort::saveOutputList()
{
    FILE* file = std::fopen(m_outputFile.c_str(), "a+");
    if (!file) {
        Errors::handle("Failed to open file", __LINE__, kFile);
        return;
    }
    for (const auto& record : m_outputList) {
        std::fwrite(record->m_buffer->m_array, 1, record->m_buffer->length(), file);
        ++m_outputCount;
    }
    m_outputList.clear();
    std::fclose(file);
}

// Stores for each bin the byte offset of its first record. A reader can start there and go on
// until the bin changes, which works only because the output is in bin order.
bool CMPSort::generateLookup()
{
    if (!m_grid)
        return false;
    const Grid3D& g = *m_grid;
    auto lookup = std::make_shared<Array_I64_2D>(g.m_inlineCount, g.m_crosslineCount);
    // -9999 marks a bin without traces; it cannot be mistaken for an offset, as those start at 0.
    for (int32_t i = 0; i < g.m_inlineCount; ++i)
        for (int32_t j = 0; j < g.m_crosslineCount; ++j)
            lookup->put(i, j, -9999);
    FILE* file = std::fopen(m_outputFile.c_str(), "rb");
    if (!file) {
        Errors::handle("file == 0", __LINE__, kFile);
        return false;
    }
    const bool reporting = m_reportIndex == 0;
    if (reporting)
        status_Current("Generate lookup");
    // At least 56 bytes, so the header reads below stay inside the vector even for a smaller
    // record size.
    std::vector<unsigned char> record(size_t(std::max<int64_t>(m_recordSize, 56)));
    int64_t offset = 0;
    int32_t previousInline = -99999, previousCrossline = -99999;
    uint64_t bins = 0;
    bool inOrder = true;
    // The offset is counted, not asked from the file, so m_recordSize must equal the buffer length
    // saveOutputList wrote. With 1000 samples that is 56 + 2000 = 2056 bytes, and the third record
    // starts at 4112.
    for (uint64_t n = 0; n < m_outputCount; ++n, offset += m_recordSize) {
        if (reporting && n % 200000 == 0) {
            status_Percent(double(n) * 100.0 / double(m_outputCount));
            std::cout << "CMPSort::generateLookup() " << " counter " << n << " bin_count " << bins << " TraceCount_Output "
                      << m_outputCount << std::endl;
        }
        const size_t got = std::fread(record.data(), 1, size_t(m_recordSize), file);
        Errors::ok(int64_t(got) == m_recordSize, "bad", __LINE__, kFile);
        if (int64_t(got) != m_recordSize)
            break;
        Errors::ok(get<int32_t>(record.data(), 0) == 42, "bad magic", __LINE__, kFile);
        const int32_t il = get<int32_t>(record.data(), 4), xl = get<int32_t>(record.data(), 8);
        if (il < previousInline || (il == previousInline && xl < previousCrossline)) {
            if (il < previousInline)
                std::cout << "CMPSort::generateLookup() " << " counter " << n << " TraceCount_Output " << m_outputCount << std::endl;
            // The output is not in bin order: a lookup over it would point into the wrong bins.
            Errors::handle("bad index", __LINE__, kFile);
            inOrder = false;
            break;
        }
        // Later records of the same bin are passed over, so the entry keeps the offset of the
        // first one.
        if (il == previousInline && xl == previousCrossline)
            continue;
        previousInline = il;
        previousCrossline = xl;
        const int32_t i1 = il - g.m_inlineMin, i2 = xl - g.m_crosslineMin;
        const bool inside = i1 >= 0 && i1 < g.m_inlineCount && i2 >= 0 && i2 < g.m_crosslineCount;
        Errors::ok(inside, "bad index", __LINE__, kFile);
        if (!inside)
            continue;
        Errors::ok(lookup->get(i1, i2) == -9999, "already set", __LINE__, kFile);
        lookup->put(i1, i2, offset);
        ++bins;
    }
    std::fclose(file);
    if (!inOrder)
        return false;
    auto buffer = Buffer::instance(1000);
    lookup->serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(m_outputFolder + "/lookup.array", buffer, true);
    return true;
}

} // namespace Velmora
