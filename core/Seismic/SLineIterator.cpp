#include "Seismic/SLineIterator.h"

#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/ShotParser.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"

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

SLineIterator::SLineIterator() = default;

SLineIterator::~SLineIterator() = default;

void SLineIterator::exportSegy(const std::string& segyPath, const std::string& dictionaryPath,
                               const std::string& outputPath, const std::string& column, int byteOffset, int blockSize,
                               bool verbose, std::map<long, float> values)
{
    auto segy = Segy::instance();
    segy->setFileName(segyPath);
    if (!segy->fileOkay())
        throw "m_segy->fileOkay() == false";
    auto map = SegyDictionary::instance();
    map->readCSV(dictionaryPath);
    // The word as the map reads it back: IEEE float, stored as double.
    map->add("Trace", column, byteOffset, 4, 4, 1, 0);

    std::lock_guard<std::recursive_mutex> lock(segy->m_mutex);
    if (byteOffset < 0 || byteOffset > Segy::TraceHeaderBytes - 4) {
        Errors::handle("SLineIterator::exportSegy byte offset outside 0 to 236: " + std::to_string(byteOffset),
                       __LINE__, kSource);
        return;
    }
    if (blockSize < 1) {
        Errors::handle("SLineIterator::exportSegy block size below 1", __LINE__, kSource);
        return;
    }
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
            for (int b = 0; b < 4; ++b)
                word[b] = static_cast<unsigned char>(bits >> (bigEndian ? 8 * (3 - b) : 8 * b));
        }
        const auto bytes = static_cast<size_t>(n * bytesPerTrace);
        if (std::fwrite(block->m_array, 1, bytes, output.get()) != bytes) {
            Errors::handle("SLineIterator::exportSegy cannot write " + outputPath, __LINE__, kSource);
            return;
        }
    }
    if (std::fflush(output.get()) != 0)
        Errors::handle("SLineIterator::exportSegy cannot write " + outputPath, __LINE__, kSource);
}

} // namespace Velmora
