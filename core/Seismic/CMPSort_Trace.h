#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// One trace of the CMP sort job's temporary files: a zero-filled record of a 56-byte header,
// which the job fills, followed by n 16-bit samples.
class CMPSort_Trace {
public:
    explicit CMPSort_Trace(int32_t sampleCount);

    static constexpr uint64_t HeaderBytes = 56;

    std::shared_ptr<Buffer> m_buffer;
};

} // namespace Velmora
