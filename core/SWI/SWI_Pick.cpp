/*
 * Reads and writes a pick as a binary record and orders picks by mode, then frequency. The
 * constructor and serialize must keep the same field order, and both do nothing with a null
 * buffer.
 */
#include "SWI/SWI_Pick.h"

#include "SWI/SWI_Order.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_analysis";
} // namespace

SWI_Pick::SWI_Pick(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    if (magic != Magic || version != Version) {
        Errors::handle(magic != Magic ? "Bad magic" : "bad version", __LINE__, Source);
        // The two integers already read take 8 bytes; skipping the rest leaves the buffer at the
        // next record.
        buffer->m_position += RecordBytes - 8;
        return;
    }
    m_mode = buffer->getInt32();
    m_frequency = buffer->getDouble();
    m_velocity = buffer->getDouble();
}

void SWI_Pick::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_mode);
    buffer->putDouble(m_frequency);
    buffer->putDouble(m_velocity);
}

bool swi_pick_sort_function(const std::shared_ptr<SWI_Pick>& a, const std::shared_ptr<SWI_Pick>& b)
{
    if (a->m_mode != b->m_mode)
        return a->m_mode < b->m_mode;
    // Within a mode, NaN frequencies sort last.
    return swi_lessNaNLast(a->m_frequency, b->m_frequency);
}

} // namespace Velmora
