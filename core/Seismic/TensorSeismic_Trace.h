#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class Trace;

// One tensor-store record fetched by index, kept with the sizes of the store that made it, so
// that it can be decoded into a trace later without the store.
class TensorSeismic_Trace {
public:
    TensorSeismic_Trace(int32_t headerBytes, int32_t recordBytes, int32_t samplesPerTrace, float sampleInterval);

    // Decodes the held record into the trace; false (the trace unchanged) for a bad record.
    bool populateTrace(const std::shared_ptr<Trace>& trace);

    int64_t m_index = -9999;
    bool m_loaded = false;
    std::shared_ptr<Buffer> m_buffer;
    std::shared_ptr<Array_Float_1D> m_samples;
    int32_t m_numTraceHeaderBytes = 100;
    int32_t m_totalBytesPerTrace = 0;
    int32_t m_samplesPerTrace = 0;
    float m_sampleInterval = 0;
};

} // namespace Velmora
