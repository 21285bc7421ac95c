/*
 * Reads and writes one storage entry: a fixed part with id, trace count, position and size,
 * followed by a list of header records. The buffer constructor and serialize must keep the same
 * field order, and m_ok tells whether a read entry was accepted.
 */
#include "Seismic/GSM_Entry.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {
const char* const kSource = "Seismic/gatherstoragemanager";
}

GSM_Entry::GSM_Entry(int64_t id) : m_id(id) {}

GSM_Entry::GSM_Entry(const std::shared_ptr<Buffer>& buffer)
{
    // Set before any check, so that each early return leaves the entry marked as not read.
    m_position = -9999;
    m_ok = false;
    // The fixed part takes 52 bytes. A null buffer, a short one and a wrong magic all give the
    // same message.
    if (!buffer || record_bytesLeft(*buffer) < 52) {
        Errors::handle("magic != 12289022", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    if (b.getInt32() != Magic) {
        Errors::handle("magic != 12289022", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    const int64_t id = b.getInt64();
    const int64_t traces = b.getInt64();
    const int64_t position = b.getInt64();
    const int64_t size = b.getInt64();
    const int32_t bytesPerSample = b.getInt32();
    const float reserved = b.getFloatIEEE();
    const int32_t k = b.getInt32();
    // Each header record takes 8 + 4 + 4 = 16 bytes, so an entry with two of them is 52 + 32 = 84
    // bytes long. A count that does not fit is rejected before any member is filled from the
    // record.
    if (!record_fits(b, k, 16)) {
        Errors::handle("bad header record count " + std::to_string(k), __LINE__, kSource);
        return;
    }
    m_id = id;
    m_traceCount = traces;
    m_position = position;
    m_size = size;
    m_bytesPerSample = bytesPerSample;
    m_reserved = reserved;
    for (int32_t i = 0; i < k; ++i) {
        m_headerPositions.push_back(b.getInt64());
        m_headerTypes.push_back(b.getInt32());
        m_headerSizes.push_back(b.getInt32());
    }
    m_ok = true;
}

void GSM_Entry::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    Buffer& b = *buffer;
    b.putInt32(Magic);
    b.putInt32(Version);
    b.putInt64(m_id);
    b.putInt64(m_traceCount);
    b.putInt64(m_position);
    b.putInt64(m_size);
    b.putInt32(m_bytesPerSample);
    // Zero is written whatever m_reserved holds. The slot must still be present, as the reader
    // expects the header count right after it.
    b.putFloatIEEE(0.0f);
    b.putInt32(static_cast<int32_t>(m_headerPositions.size()));
    // The three header vectors run in parallel and the loop follows the length of the first, so
    // code that adds a header must extend all three.
    for (size_t i = 0; i < m_headerPositions.size(); ++i) {
        b.putInt64(m_headerPositions[i]);
        b.putInt32(m_headerTypes[i]);
        b.putInt32(m_headerSizes[i]);
    }
}

} // namespace Velmora
