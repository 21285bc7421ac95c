#include "Seismic/BrenlowCompressed.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/brenlowcompressed";

float bigEndianFloat(const unsigned char* p)
{
    uint32_t bits = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
        | (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
} // namespace

BrenlowCompressed::BrenlowCompressed(const std::string& path) : m_path(path)
{
    m_samples = Array_Float_1D::instance(0);
    open();
}

BrenlowCompressed::~BrenlowCompressed() = default;

void BrenlowCompressed::open()
{
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(m_path)) {
        Errors::handle("Bad file " + m_path, __LINE__, kSource);
        return;
    }
    m_fileLength = fs.file_length(m_path);
    if (m_fileLength < static_cast<uint64_t>(HeaderBytes)) {
        Errors::handle("File too short " + m_path, __LINE__, kSource);
        return;
    }
    m_header = Buffer::instance(HeaderBytes);
    if (!fs.buffer_read_fill_buffer(m_path, 0, HeaderBytes, m_header, false))
        return;
    Buffer& h = *m_header;
    h.m_position = 0;
    if (h.getInt32() != Magic) {
        h.m_swap = true;
        h.m_position = 0;
        if (h.getInt32() != Magic) {
            Errors::handle("Bad file magic", __LINE__, kSource);
            return;
        }
    }
    if (h.getInt32() != Version) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    const float interval = h.getFloatIEEE();
    const int32_t perWindow = h.getInt32();
    const int32_t windows = h.getInt32();
    // Windows that cannot be cut from a trace, or a trace too long to address, refuse the file.
    const int64_t samples = static_cast<int64_t>(perWindow) * windows;
    const int64_t bytesPerTrace = 4 + static_cast<int64_t>(windows) * (4 + static_cast<int64_t>(perWindow));
    if (perWindow < 1 || windows < 1 || samples > INT32_MAX || bytesPerTrace > INT32_MAX) {
        Errors::handle("Bad window layout " + std::to_string(perWindow) + " x " + std::to_string(windows),
                       __LINE__, kSource);
        return;
    }
    m_sampleInterval = interval;
    m_samplesPerWindow = perWindow;
    m_windowsPerTrace = windows;
    m_samplesPerTrace = static_cast<int32_t>(samples);
    m_bytesPerWindow = perWindow + 4;
    m_bytesPerTrace = static_cast<int32_t>(bytesPerTrace);
    m_traceCount = static_cast<int64_t>((m_fileLength - HeaderBytes) / static_cast<uint64_t>(m_bytesPerTrace));
    m_opened = true;
    // Sized only from a file that holds a whole trace, so a header alone cannot ask for memory.
    if (m_traceCount > 0)
        m_samples = Array_Float_1D::instance(static_cast<uint64_t>(m_samplesPerTrace));

    Errors::printLine("BrenlowCompressed::BrenlowCompressed   " + m_path);
    Errors::printLine("   -->   m_sampleInterval " + std::to_string(m_sampleInterval));
    Errors::printLine("   -->   m_samplesPerWindow " + std::to_string(m_samplesPerWindow));
    Errors::printLine("   -->   m_windowsPerTrace " + std::to_string(m_windowsPerTrace));
    Errors::printLine("   -->   m_samplesPerTrace " + std::to_string(m_samplesPerTrace));
    Errors::printLine("   -->   m_bytesPerWindow " + std::to_string(m_bytesPerWindow));
    Errors::printLine("   -->   m_bytesPerTrace " + std::to_string(m_bytesPerTrace));
    Errors::printLine("   -->   m_traceCount " + std::to_string(m_traceCount));

    m_tracesPerBlock = std::min(MaxTracesPerBlock, m_traceCount);
    m_blockBytes = static_cast<uint64_t>(m_tracesPerBlock) * static_cast<uint64_t>(m_bytesPerTrace);
    m_block = Buffer::instance(m_blockBytes);
    m_block->m_swap = true;
}

bool BrenlowCompressed::load_data(int64_t t)
{
    if (!m_opened || t < 0 || t >= m_traceCount)
        return false;
    if (m_blockFirst < 0 || t < m_blockFirst || t > m_blockLast) {
        int64_t first = t;
        int64_t last = t + m_tracesPerBlock - 1;
        if (last >= m_traceCount) {
            last = m_traceCount - 1;
            first = m_traceCount - m_tracesPerBlock;
        }
        // No block is in memory until the read has succeeded, so a failed read is tried again.
        m_blockFirst = m_blockLast = -9999;
        const uint64_t position = static_cast<uint64_t>(HeaderBytes)
            + static_cast<uint64_t>(first) * static_cast<uint64_t>(m_bytesPerTrace);
        if (!QuandorFileSystem::singleton().buffer_read_fill_buffer(m_path, position, m_blockBytes, m_block, false))
            return false;
        m_blockFirst = first;
        m_blockLast = last;
    }

    const unsigned char* trace =
        m_block->m_array + static_cast<uint64_t>(t - m_blockFirst) * static_cast<uint64_t>(m_bytesPerTrace);
    float* out = m_samples->m_data;
    for (int32_t w = 0; w < m_windowsPerTrace; ++w) {
        const unsigned char* window = trace + 4 + static_cast<uint64_t>(w) * static_cast<uint64_t>(m_bytesPerWindow);
        const float s = bigEndianFloat(window);
        float f = 125.0f / s;
        // A zero, negative or non-finite scale gives the floor factor.
        if (!(f > 1e-20f) || !std::isfinite(f))
            f = 1e-20f;
        const auto* bytes = reinterpret_cast<const int8_t*>(window + 4);
        float* dst = out + static_cast<uint64_t>(w) * static_cast<uint64_t>(m_samplesPerWindow);
        for (int32_t k = 0; k < m_samplesPerWindow; ++k)
            dst[k] = static_cast<float>(bytes[k]) * f;
    }
    m_samples->m_rangeStale = true;
    return true;
}

} // namespace Velmora
