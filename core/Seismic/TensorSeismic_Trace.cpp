/*
 * Holds the bytes of one stored record and decodes them into a trace on request. The sizes are
 * copied at construction, so populateTrace checks the sample count and the record magic itself,
 * then passes the decoding to TensorSeismic::decodeRecord.
 */
#include "Seismic/TensorSeismic_Trace.h"

#include "Gather/Trace.h"
#include "Seismic/TensorSeismic.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/tensorseismic";
}

TensorSeismic_Trace::TensorSeismic_Trace(int32_t headerBytes, int32_t recordBytes, int32_t samplesPerTrace,
                                         float sampleInterval)
    : m_numTraceHeaderBytes(headerBytes), m_totalBytesPerTrace(recordBytes), m_samplesPerTrace(samplesPerTrace),
      m_sampleInterval(sampleInterval)
{
    // Negative sizes become 0 before the cast, since -1 as uint64_t would ask for 2^64 - 1 bytes.
    m_buffer = Buffer::instance(static_cast<uint64_t>(std::max(recordBytes, 0)));
    m_samples = Array_Float_1D::instance(static_cast<uint64_t>(std::max(samplesPerTrace, 0)));
}

bool TensorSeismic_Trace::populateTrace(const std::shared_ptr<Trace>& trace)
{
    m_buffer->m_position = 0;
    if (m_samplesPerTrace < 1) {
        Errors::handle("SamplesPerTrace < 1", __LINE__, kSource);
        return false;
    }
    if (m_buffer->getInt32(0) != TensorSeismic::RecordMagic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return false;
    }
    // decodeRecord requires 100 + 2n bytes: 3100 for 1500 samples.
    m_buffer->setMinimumLength(100 + 2 * static_cast<uint64_t>(m_samplesPerTrace));
    return TensorSeismic::decodeRecord(m_buffer->m_array, m_samplesPerTrace, m_sampleInterval, trace);
}

} // namespace Velmora
