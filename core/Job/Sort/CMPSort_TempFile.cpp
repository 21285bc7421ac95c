/*
 * Walks through one sorted temporary file record by record while holding at most one block in
 * memory. The constructor loads the first block, so a record is current at once if the file has
 * any; goToNextTrace then moves on and calls readNextTraces when the block is used up. m_hasRecord
 * tells whether m_inline, m_crossline and current() are meaningful, and it stays false at the end
 * or after a failed read.
 */
#include "Job/Sort/CMPSort_TempFile.h"

#include "Seismic/CMPSort_Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Velmora {

namespace {
const char* const kFile = "Job/Sort/cmpsort";

// Offsets 4 and 8 are where CMPSort::fillTraceList puts the bin.
void binOf(const CMPSort_Trace& record, int32_t& inlineNumber, int32_t& crossline)
{
    std::memcpy(&inlineNumber, record.m_buffer->m_array + 4, 4);
    std::memcpy(&crossline, record.m_buffer->m_array + 8, 4);
}
} // namespace

CMPSort_TempFile::CMPSort_TempFile(const std::string& path, int32_t samples, int64_t recordCount, int64_t blockSize,
                                   int64_t recordSize, bool flag)
    : m_flag(flag), m_path(path), m_recordCount(recordCount), m_recordSize(recordSize), m_samples(samples),
      m_blockSize(std::max<int64_t>(1, blockSize))
{
    m_fileLength = QuandorFileSystem::singleton().file_length(path);
    Errors::ok(uint64_t(recordCount * recordSize) == m_fileLength, "Bad counts", __LINE__, kFile);
    readNextTraces();
}

void CMPSort_TempFile::readNextTraces()
{
    // Everything is reset first, so each early exit below leaves no current record.
    m_block.clear();
    m_index = 0;
    m_loaded = 0;
    m_hasRecord = false;
    if (m_recordsRead >= m_recordCount)
        return;
    // Opened anew for each block and closed after it, so a merge over many files does not hold a
    // handle for each. The seek below therefore starts from m_recordsRead, the only position kept
    // between blocks.
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) {
        Errors::handle("file == 0", __LINE__, kFile);
        return;
    }
    while (int64_t(m_block.size()) < m_blockSize && m_recordsRead < m_recordCount) {
        auto record = std::make_shared<CMPSort_Trace>(m_samples);
        const bool placed = fseeko(file, off_t(m_recordsRead * m_recordSize), SEEK_SET) == 0;
        // Never reads past the record's buffer; if that is shorter than m_recordSize, the check
        // below reports it and the block ends.
        const size_t want = size_t(std::min<int64_t>(m_recordSize, int64_t(record->m_buffer->length())));
        const size_t got = placed ? std::fread(record->m_buffer->m_array, 1, want, file) : 0;
        Errors::ok(int64_t(got) == m_recordSize, "bad", __LINE__, kFile);
        if (int64_t(got) != m_recordSize)
            break;
        m_block.push_back(record);
        ++m_recordsRead;
    }
    std::fclose(file);
    m_loaded = int64_t(m_block.size());
    if (!m_block.empty()) {
        binOf(*m_block.front(), m_inline, m_crossline);
        m_hasRecord = true;
    }
}

void CMPSort_TempFile::goToNextTrace()
{
    m_hasRecord = false;
    ++m_index;
    // With 5 records and a block size of 2, the blocks hold 2, 2 and 1 records, and the call after
    // the fifth finds nothing left.
    if (m_index >= m_loaded) {
        readNextTraces();
        return;
    }
    binOf(*m_block[size_t(m_index)], m_inline, m_crossline);
    m_hasRecord = true;
}

std::shared_ptr<CMPSort_Trace> CMPSort_TempFile::current() const
{
    return m_hasRecord ? m_block[size_t(m_index)] : nullptr;
}

} // namespace Velmora
