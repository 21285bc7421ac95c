#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Array_Float_1D;
class Buffer;

// Reader of the outside firm's compressed seismic files: a 100-byte header, then fixed-length
// traces cut into windows of 8-bit samples with one big-endian scale per window. Traces are read
// in blocks of up to 10,000 and decoded one at a time into m_samples. One reader per thread.
class BrenlowCompressed {
public:
    explicit BrenlowCompressed(const std::string& path);
    ~BrenlowCompressed();

    BrenlowCompressed(const BrenlowCompressed&) = delete;
    BrenlowCompressed& operator=(const BrenlowCompressed&) = delete;

    // Decodes trace t into m_samples; false (the array unchanged) when it cannot be given.
    bool load_data(int64_t t);

    static constexpr int32_t Magic = 420024;
    static constexpr int32_t Version = 1000;
    static constexpr int64_t HeaderBytes = 100;
    static constexpr int64_t MaxTracesPerBlock = 10000;

    std::recursive_mutex m_mutex; // for its users; its own operations do not take it
    std::string m_path;
    bool m_opened = false;
    int64_t m_traceCount = 0;
    int32_t m_samplesPerTrace = 0;
    float m_sampleInterval = 4.0f;
    uint64_t m_fileLength = 0;
    int32_t m_samplesPerWindow = 0;
    int32_t m_windowsPerTrace = 0;
    int32_t m_bytesPerTrace = 0;
    int32_t m_bytesPerWindow = 0;
    std::shared_ptr<Buffer> m_header;
    std::shared_ptr<Buffer> m_block;
    int64_t m_tracesPerBlock = MaxTracesPerBlock;
    uint64_t m_blockBytes = 0;
    int64_t m_blockFirst = -9999;
    int64_t m_blockLast = -9999;
    std::shared_ptr<Array_Float_1D> m_samples;

private:
    void open();
};

} // namespace Velmora
