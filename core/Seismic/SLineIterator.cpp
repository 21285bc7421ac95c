/*
 * Turns a flat shot line number into the traces of one shot and one receiver line, loads them from
 * the SEG-Y file and returns them as plain arrays or as npz bytes. The constructor reads the index
 * from the parse file and settles the samples per trace, which get() later checks against. Each
 * request goes through mapSLineIndex to find shot and line, then lineGather to load the traces.
 * exportSegy is static and uses none of that state: it streams a file to a new one in blocks and
 * overwrites a header word in chosen traces.
 */
#include "Seismic/SLineIterator.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendData.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/ShotParser.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace Velmora {

namespace {

const char* const kSource = "Seismic/segy_iterator";

// A stream closed on every path.
struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// Leaves the iterator without file or index. m_totalLines is 0, so getNumTraces returns 0 and
// mapSLineIndex throws whatever k is.
SLineIterator::SLineIterator() = default;

SLineIterator::~SLineIterator() = default;

void SLineIterator::exportSegy(const std::string& segyPath, const std::string& dictionaryPath,
                               const std::string& outputPath, const std::string& column, int byteOffset, int blockSize,
                               bool verbose, std::map<long, float> values)
{
    auto segy = Segy::instance();
    segy->setFileName(segyPath);
    // This failure is thrown as a C string, so a caller has to catch const char*; the checks and
    // I/O errors below are reported through Errors::handle and return.
    if (!segy->fileOkay())
        throw "m_segy->fileOkay() == false";
    auto map = SegyDictionary::instance();
    map->readCSV(dictionaryPath);
    // The word as the map reads it back: IEEE float, stored as double.
    map->add("Trace", column, byteOffset, DataType::FloatIEEE, DataType::FloatIEEE, 1, 0);

    // Held for the whole copy. The mutex must be recursive, because traceCount and fillBuffer lock
    // it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(segy->m_mutex);
    // The word takes four bytes, so the last offset that keeps it inside the 240-byte trace header
    // is 236.
    if (byteOffset < 0 || byteOffset > Segy::TraceHeaderBytes - 4) {
        Errors::handle("SLineIterator::exportSegy byte offset outside 0 to 236: " + std::to_string(byteOffset),
                       __LINE__, kSource);
        return;
    }
    if (blockSize < 1) {
        Errors::handle("SLineIterator::exportSegy block size below 1", __LINE__, kSource);
        return;
    }
    // Must come before the output is opened, since mode "wb" would empty the input if both paths
    // name one file.
    if (segy->outputIsInput(outputPath)) {
        Errors::handle("SLineIterator::exportSegy would overwrite its input " + segyPath, __LINE__, kSource);
        return;
    }
    // Every byte before trace 0, as in the input.
    std::vector<unsigned char> head(static_cast<size_t>(segy->m_firstTraceByte));
    {
        File input(std::fopen(segyPath.c_str(), "rb"));
        if (!input || std::fread(head.data(), 1, head.size(), input.get()) != head.size()) {
            Errors::handle("SLineIterator::exportSegy cannot read " + segyPath, __LINE__, kSource);
            return;
        }
    }
    // Opened only after the head is in memory, so an unreadable input leaves an existing output
    // file untouched.
    File output(std::fopen(outputPath.c_str(), "wb"));
    if (!output || std::fwrite(head.data(), 1, head.size(), output.get()) != head.size()) {
        Errors::handle("SLineIterator::exportSegy cannot write " + outputPath, __LINE__, kSource);
        return;
    }
    const bool bigEndian = segy->m_swap;
    const int64_t bytesPerTrace = segy->m_bytesPerTrace;
    const int64_t total = segy->traceCount();
    auto block = Buffer::instance(0);
    for (int64_t start = 0; start < total; start += blockSize) {
        // The last block is cut to the traces left: 2500 traces in blocks of 1000 give n = 1000,
        // 1000 and 500.
        const int n = segy->fillBuffer(block, static_cast<int>(start), blockSize);
        if (n <= 0) {
            Errors::handle("SLineIterator::exportSegy bad read " + segyPath, __LINE__, kSource);
            return;
        }
        if (verbose)
            std::cout << "saving " << start << "/" << total << "... gathered " << n << " traces" << std::endl;
        for (int j = 0; j < n; ++j) {
            const auto found = values.find(static_cast<long>(start + j));
            if (found == values.end())
                continue;
            uint32_t bits;
            std::memcpy(&bits, &found->second, 4);
            unsigned char* word = block->m_array + j * bytesPerTrace + byteOffset;
            // Shifting makes the result independent of the host's byte order. 1.0f has the bits
            // 0x3F800000: a big-endian file gets 3F 80 00 00, a little-endian one 00 00 80 3F.
            for (int b = 0; b < 4; ++b)
                word[b] = static_cast<unsigned char>(bits >> (bigEndian ? 8 * (3 - b) : 8 * b));
        }
        const auto bytes = static_cast<size_t>(n * bytesPerTrace);
        if (std::fwrite(block->m_array, 1, bytes, output.get()) != bytes) {
            Errors::handle("SLineIterator::exportSegy cannot write " + outputPath, __LINE__, kSource);
            return;
        }
    }
    // The closer drops the result of fclose, so a failure to write the last buffered bytes has to
    // be caught here.
    if (std::fflush(output.get()) != 0)
        Errors::handle("SLineIterator::exportSegy cannot write " + outputPath, __LINE__, kSource);
}

SLineIterator::SLineIterator(const std::string& segyPath, const std::string& dictionaryPath,
                             const std::string& parseFilePath, bool windowed)
{
    m_segy = Segy::instance();
    m_segy->setFileName(segyPath);
    m_dictionary = SegyDictionary::instance();
    m_dictionary->readCSV(dictionaryPath);
    if (!m_segy->fileOkay())
        throw "m_segy->fileOkay() == false";
    const auto store = QuandorFileSystem::singleton().dataStore_read(parseFilePath);
    std::shared_ptr<Buffer> parser = store ? store->buffer_get("ShotParser") : nullptr;
    std::shared_ptr<Buffer> trend = store ? store->buffer_get("MoveoutTrend") : nullptr;
    if (parser) {
        parser->m_position = 0;
        m_shotParser = std::make_shared<ShotParser>(parser);
    } else {
        m_shotParser = std::make_shared<ShotParser>();
    }
    if (trend) {
        trend->m_position = 0;
        m_moveoutTrend = std::make_shared<MoveoutTrendData>(trend);
    } else {
        m_moveoutTrend = std::make_shared<MoveoutTrendData>();
    }
    m_totalLines = m_shotParser->totalLines();
    m_prefixSum = m_shotParser->ShotLinePrefixSum();
    m_windowed = windowed;
    if (windowed) {
        // The same 200 that get() passes to createWindowedGather; get() throws if the first
        // windowed trace has another length.
        samplesPerTrace = 200;
    } else if (m_totalLines > 0) {
        unsigned long shot = 0;
        long line = 0;
        mapSLineIndex(0, &shot, &line);
        const auto& indices = m_shotParser->ShotLineLookupMap[shot].at(line);
        auto gather = Gather::instance();
        const int32_t slot = gather->m_dictionary->index(WG::Trace, WG::IndexInFile, DataType::Int64);
        if (!indices.empty())
            gather->appendTrace()->putHeader_Int64(slot, indices.front());
        m_segy->populateEnsemble(gather, m_dictionary);
        Tools_Gather::resample(gather, 4.0f);
        if (gather->traceCount() > 0)
            samplesPerTrace = static_cast<int32_t>(gather->getTrace(0, false)->array_polarity()->m_length);
    }
}

void SLineIterator::mapSLineIndex(int k, unsigned long* shot, long* line)
{
    if (k < 0 || k >= m_totalLines || m_prefixSum.empty() || !m_shotParser)
        throw "k out of range";
    // Entry s counts the shot lines before shot s, and the first must be 0 for the step back to be
    // valid. With 0, 3, 3, 5 and k = 3 the search stops at position 3, so s = 2 and within = 0;
    // shot 1, which has no lines, is passed over.
    const auto after = std::upper_bound(m_prefixSum.begin(), m_prefixSum.end(), static_cast<uint64_t>(k));
    const auto s = static_cast<size_t>(after - m_prefixSum.begin()) - 1;
    const auto& lines = m_shotParser->ShotLineID[s];
    const uint64_t within = static_cast<uint64_t>(k) - m_prefixSum[s];
    if (within >= lines.size())
        throw "k out of range";
    if (shot)
        *shot = static_cast<unsigned long>(s);
    if (line)
        *line = static_cast<long>(lines[within]);
}

int SLineIterator::getNumTraces(int k)
{
    if (k < 0 || k >= m_totalLines)
        return 0;
    unsigned long shot = 0;
    long line = 0;
    mapSLineIndex(k, &shot, &line);
    // Equals the number of traces lineGather appends for the same k.
    return static_cast<int>(m_shotParser->ShotLineLookupMap[shot].at(line).size());
}

std::shared_ptr<Gather> SLineIterator::lineGather(int k)
{
    unsigned long shot = 0;
    long line = 0;
    mapSLineIndex(k, &shot, &line);
    auto gather = Gather::instance();
    // populateEnsemble locates each trace in the file by this header, so it is filled before that
    // call.
    const int32_t slot = gather->m_dictionary->index(WG::Trace, WG::IndexInFile, DataType::Int64);
    for (const int64_t index : m_shotParser->ShotLineLookupMap[shot].at(line))
        gather->appendTrace()->putHeader_Int64(slot, index);
    // An index outside the file or a failed read is passed over but its trace stays in the gather,
    // so the count still matches the index.
    m_segy->populateEnsemble(gather, m_dictionary);
    return gather;
}

// The arrays carry no sizes and are not checked: the caller provides one entry per trace in each,
// and samplesPerTrace floats per trace in traceData.
void SLineIterator::get(int k, float* traceData, long* counters, float* offsets, float* picks, float* moveouts)
{
    if (!traceData)
        throw "traceData == nullptr";
    if (!counters)
        throw "counters == nullptr";
    auto gather = lineGather(k);
    Tools_Gather::resample(gather, 4.0f);
    Tools_Gather::computeOffsetAndAzimuth(gather, false);
    if (m_windowed)
        m_moveoutTrend->createWindowedGather(gather, -300.0, 4.0, 200);
    // Tests the first trace only, before anything is written; the copy below copes with other
    // lengths.
    if (gather->traceCount() > 0 &&
        static_cast<uint64_t>(samplesPerTrace) != gather->getTrace(0, false)->array_polarity()->m_length)
        throw "samplesPerTrace != gather->getTrace(0)->array_polarity()->length())";
    // Sorted before the arrays are filled, so entry i of each array belongs to the same trace, and
    // counters[i] leads back to its position in the file.
    gather->sort_int64(WG::Station, WG::PointNumber, true);

    GatherDictionary& names = *gather->m_dictionary;
    const int32_t indexSlot = names.index_if_exists(WG::Trace, WG::IndexInFile);
    const int32_t offsetSlot = names.index_if_exists(WG::Trace, WG::Offset);
    const int32_t pickSlot = names.index_if_exists(WG::Trace, WG::Pick_User);
    const int32_t back3 = names.index_if_exists(WG::Trace, WG::Pick_Back3);
    const auto width = static_cast<size_t>(std::max(samplesPerTrace, 0));
    for (int i = 0; i < gather->traceCount(); ++i) {
        const auto trace = gather->getTrace(i, false);
        if (trace->m_samples)
            trace->m_samples->zeromean_normalize();
        counters[i] = indexSlot >= 0 ? static_cast<long>(trace->getHeader_Int64(indexSlot)) : -9999;
        if (offsets)
            offsets[i] = offsetSlot >= 0 ? static_cast<float>(trace->getHeader_Double(offsetSlot)) : -9999.0f;
        // A stored pick of 100 comes out as 25. The fallback is -9999 * 0.25, so a missing column
        // reads the same as a stored -9999.
        if (picks)
            picks[i] = pickSlot >= 0 ? static_cast<float>(trace->getHeader_Double(pickSlot) * 0.25) : -2499.75f;
        if (moveouts)
            moveouts[i] = back3 >= 0 ? static_cast<float>(trace->getHeader_Double(back3)) : -9999.0f;
        // Filled from the trace and padded with zeros, never read past its end.
        const auto samples = trace->array_polarity();
        // Rows lie end to end: with a width of 200, trace 3 starts at float 600.
        float* row = traceData + static_cast<size_t>(i) * width;
        const size_t n = std::min<size_t>(width, samples->m_length);
        std::copy(samples->m_data, samples->m_data + n, row);
        std::fill(row + n, row + width, 0.0f);
    }
}

std::string SLineIterator::getNpz(int k)
{
    // Takes the gather as lineGather loads it, without the resampling, windowing and sorting that
    // get() applies.
    const std::vector<char> npz = ShotParser::gatherToNpz(lineGather(k), m_moveoutTrend);
    // The string is only a byte container; building it from both iterators keeps zero bytes.
    return std::string(npz.begin(), npz.end());
}

} // namespace Velmora
