#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// One trace of the CMP sort job's temporary files: a zero-filled record of a 56-byte header,
// which the job fills, followed by n 16-bit samples; with its bin key and its place in the
// job's trace list, by which the sort orders the records.
class CMPSort_Trace {
public:
    explicit CMPSort_Trace(int32_t sampleCount);

    static constexpr uint64_t HeaderBytes = 56;

    std::shared_ptr<Buffer> m_buffer;
    int64_t m_key = 0;
    uint64_t m_index = 0;
};

} // namespace Velmora
