// The pick records of the stack picker: one pick and the picks of one trace.

#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Trace_Picks.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_picking";

// Reads magic and version at the cursor when the whole record of recordBytes is there; false
// after one report otherwise.
bool recordStart(Buffer& buffer, int32_t magic, int32_t version, uint64_t recordBytes)
{
    // Both magic and version must be there before either is read, so that a truncated buffer is
    // reported instead of being read past its end.
    if (record_bytesLeft(buffer) < 8) {
        Errors::handle("short record", __LINE__, kSource);
        return false;
    }
    if (buffer.getInt32() != magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return false;
    }
    if (buffer.getInt32() != version) {
        Errors::handle("bad version", __LINE__, kSource);
        return false;
    }
    // Eight bytes are already consumed here, so only the rest is asked for: the 20-byte header of
    // a trace needs 12 more, for its two indexes and the pick count.
    if (record_bytesLeft(buffer) < recordBytes - 8) {
        Errors::handle("short record", __LINE__, kSource);
        return false;
    }
    return true;
}

} // namespace

// ---- Image_Pick -------------------------------------------------------------------------------

Image_Pick::Image_Pick(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    if (!recordStart(*buffer, Magic, Version, RecordBytes))
        return;
    m_sampleIndex = buffer->getInt32();
    m_time = buffer->getFloatIEEE();
    m_peakPosition = buffer->getFloatIEEE();
    m_peakAmplitude = buffer->getFloatIEEE();
    m_dipCorrelation = buffer->getFloatIEEE();
    m_reserved = buffer->getInt64();
    // Set after the last field, so a pick that recordStart refused keeps it false, which the
    // trace's reading loop tests.
    m_readOk = true;
}

// Writes the fields in the order the constructor reads them. A field added to one must be added to
// the other and to RecordBytes, against which the reader checks the bytes left.
void Image_Pick::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_sampleIndex);
    // The time goes first of the floats, as the stored files have it.
    buffer->putFloatIEEE(m_time);
    buffer->putFloatIEEE(m_peakPosition);
    buffer->putFloatIEEE(m_peakAmplitude);
    buffer->putFloatIEEE(m_dipCorrelation);
    buffer->putInt64(m_reserved);
}

// ---- Image_Trace_Picks ------------------------------------------------------------------------

Image_Trace_Picks::Image_Trace_Picks(int32_t inlineIndex, int32_t crosslineIndex)
    : m_inlineIndex(inlineIndex)
    , m_crosslineIndex(crosslineIndex)
    , m_readOk(true)
{
}

Image_Trace_Picks::Image_Trace_Picks(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    if (!recordStart(*buffer, Magic, Version, HeaderBytes))
        return;
    m_inlineIndex = buffer->getInt32();
    m_crosslineIndex = buffer->getInt32();
    // A count of 0 skips the check and the loop, so a trace without picks is still a good record.
    const int32_t n = buffer->getInt32();
    // The count is checked against the bytes left before any pick is made.
    if (n > 0 && !record_fits(*buffer, n, Image_Pick::RecordBytes)) {
        Errors::handle("short record", __LINE__, kSource);
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        auto pick = std::make_shared<Image_Pick>(buffer);
        // The failed pick has already reported the damage. It is dropped, and the return leaves
        // m_readOk false.
        if (!pick->m_readOk)
            return;
        m_picks.push_back(pick);
    }
    m_readOk = true;
}

void Image_Trace_Picks::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_inlineIndex);
    buffer->putInt32(m_crosslineIndex);
    // The count goes out before the picks because the reader needs it for its size check and its
    // loop.
    buffer->putInt32(static_cast<int32_t>(m_picks.size()));
    for (const auto& pick : m_picks)
        pick->serialize(buffer);
}

} // namespace Velmora
