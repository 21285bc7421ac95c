#pragma once

// Reads one temporary file of the CMP sort back a block of records at a time, so that many
// files can be merged with bounded memory; the current record's bin is at hand.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class CMPSort_Trace;

class CMPSort_TempFile {
public:
    CMPSort_TempFile(const std::string& path, int32_t samples, int64_t recordCount, int64_t blockSize, int64_t recordSize,
                     bool flag);

    void readNextTraces();
    void goToNextTrace();
    // The current record; null without one.
    std::shared_ptr<CMPSort_Trace> current() const;

    bool m_flag = false;
    std::string m_path;
    int64_t m_recordCount = 0;
    int64_t m_recordsRead = 0;
    int64_t m_recordSize = 0;
    uint64_t m_fileLength = 0;
    int32_t m_samples = 0;
    std::vector<std::shared_ptr<CMPSort_Trace>> m_block;
    int64_t m_blockSize = 1;
    int64_t m_index = 0;
    int64_t m_loaded = 0;
    bool m_hasRecord = false;
    int32_t m_inline = 0;
    int32_t m_crossline = 0;
};

} // namespace Velmora
