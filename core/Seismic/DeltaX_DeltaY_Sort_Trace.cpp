/*
 * Converts one trace between float samples, 16-bit codes and its staging record. The first
 * constructor scales and encodes samples, serialize writes the record, and the buffer constructor
 * reads it back in the same field order. Column loading relies on m_ok to know when to stop, and
 * sorts what it has read with sortTracesByID.
 */
#include "Seismic/DeltaX_DeltaY_Sort_Trace.h"

#include "Shared/Numerics/TraceCoding.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I16_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/deltax_deltay_sort";
}

DeltaX_DeltaY_Sort_Trace::DeltaX_DeltaY_Sort_Trace(int64_t id, int32_t shotID, int32_t stationID, int32_t ix,
                                                   int32_t iy, const std::shared_ptr<Array_Float_1D>& samples)
    : m_id(id), m_shotID(shotID), m_stationID(stationID), m_ix(ix), m_iy(iy)
{
    // The record stores its sample count as an int32, so longer input is cut to that range. A null
    // array gives a trace with no samples.
    const uint64_t n = samples ? std::min<uint64_t>(samples->length(), INT32_MAX) : 0;
    m_sampleCount = static_cast<int32_t>(n);
    m_samples = std::make_shared<Array_I16_1D>(n);
    // Non-finite samples count as 0, so no NaN or infinity reaches an int16 conversion.
    const float peak = n > 0 ? trace_finitePeak(samples->m_data, n) : 0.0f;
    // The largest sample maps to about 32000, inside the int16 limit of 32767. A peak of 2.0 gives
    // a scale of 16000, so a sample of 0.5 becomes code 8000. The small added term keeps the
    // division finite for a trace of zeros.
    m_scale = 32000.0f / (peak + 1e-7f);
    if (n > 0)
        trace_encodeInt16(samples->m_data, n, m_scale, m_samples->m_data);
    m_ok = true;
}

DeltaX_DeltaY_Sort_Trace::DeltaX_DeltaY_Sort_Trace(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("NULL", __LINE__, kSource);
        return;
    }
    // 40 bytes cover all fields up to and including the scale; the samples are checked separately
    // once their count is known.
    if (record_bytesLeft(*buffer) < 40) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("Version?)", __LINE__, kSource);
        return;
    }
    // Fields go into locals first, so a record rejected for its count leaves the members at their
    // defaults.
    const int64_t id = buffer->getInt64();
    const int32_t shot = buffer->getInt32();
    const int32_t station = buffer->getInt32();
    const int32_t ix = buffer->getInt32();
    const int32_t iy = buffer->getInt32();
    const int32_t n = buffer->getInt32();
    const float scale = buffer->getFloatIEEE();
    if (!record_fits(*buffer, n, 2)) {
        Errors::handle("bad count", __LINE__, kSource);
        return;
    }
    m_id = id;
    m_shotID = shot;
    m_stationID = station;
    m_ix = ix;
    m_iy = iy;
    m_scale = scale;
    m_sampleCount = n;
    m_samples = std::make_shared<Array_I16_1D>(static_cast<uint64_t>(n));
    // The codes are the record's bytes (little-endian int16, as the array holds them).
    buffer->getBytes(m_samples->m_data, 2 * static_cast<uint64_t>(n));
    m_ok = true;
}

int16_t DeltaX_DeltaY_Sort_Trace::code(int32_t i) const
{
    // The limit is m_sampleCount and not the array length, because the array can be longer than
    // the trace. An index outside the trace gives 0.
    return (m_samples && i >= 0 && i < m_sampleCount) ? m_samples->m_data[i] : 0;
}

void DeltaX_DeltaY_Sort_Trace::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("NULL", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt64(m_id);
    buffer->putInt32(m_shotID);
    buffer->putInt32(m_stationID);
    buffer->putInt32(m_ix);
    buffer->putInt32(m_iy);
    buffer->putInt32(m_sampleCount);
    buffer->putFloatIEEE(m_scale);
    if (m_sampleCount > 0)
        buffer->putBytes(m_samples->m_data, 2 * static_cast<uint64_t>(m_sampleCount));
}

bool sortTracesByID(const std::shared_ptr<DeltaX_DeltaY_Sort_Trace>& a,
                    const std::shared_ptr<DeltaX_DeltaY_Sort_Trace>& b)
{
    // Two missing traces compare as equal and a missing one never precedes a present one, which
    // keeps the strict weak ordering that sorting needs.
    if (!a || !b)
        return a && !b;
    // Despite the function's name, m_id plays no part. Equal iy values count as ties, which lets a
    // stable sort keep their order.
    return a->m_iy < b->m_iy;
}

} // namespace Velmora
